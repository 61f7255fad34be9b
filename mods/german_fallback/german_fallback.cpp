// The game reads its texts below a folder named after the language. A copy
// of the game may lack German files, or hold German ".lcl" files that lack
// entries the English ones have: the English file stands in for a missing
// German one, and a German ".lcl" file is completed with the missing
// English entries. Every other open goes to the game's own routine.
#include "german_fallback/german_fallback.h"

#include <string_view>
#include <unordered_set>

#include "kernel32/game_file.h"
#include "host/host_state.h"
#include "host/heap.h"
#include "fixes/text_file.h"
#include "host/paths.h"
#include "mods.h"

namespace recomp::mods {

namespace {

constexpr std::string_view kGermanFolder = "\\german\\";
constexpr std::string_view kEnglishFolder = "\\English\\";

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t find_ignoring_case(std::string_view text, std::string_view lower_needle) {
  if (text.size() < lower_needle.size()) return std::string_view::npos;
  for (size_t i = 0; i + lower_needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < lower_needle.size() && lower_ascii(text[i + k]) == lower_needle[k]) ++k;
    if (k == lower_needle.size()) return i;
  }
  return std::string_view::npos;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view lower_suffix) {
  return text.size() >= lower_suffix.size() &&
         find_ignoring_case(text.substr(text.size() - lower_suffix.size()), lower_suffix) == 0;
}

// A text file decoded for reading: its bytes and the key it was scrambled
// with (none for a plain file).
struct DecodedText {
  std::vector<uint8_t> bytes;
  std::optional<uint8_t> key;
  std::optional<uint8_t> skip() const {
    return key ? std::optional<uint8_t>(kTextScrambleMarker ^ *key) : std::nullopt;
  }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// Nothing for a scrambled file whose key can't be told. A wrong key would
// scramble the completed German file again with it, and the game would
// read corrupted texts: the copy's own key, where it gives one, is the key
// the game reads the file with.
std::optional<DecodedText> decode(const std::vector<uint8_t>& file, std::optional<uint8_t> copy_key) {
  DecodedText text{file, std::nullopt};
  if (!is_scrambled_text(file)) return text;
  text.key = text_key_of(file, copy_key);
  if (!text.key) return std::nullopt;
  transform_text(text.bytes, *text.key);
  return text;
}

void append(std::vector<uint8_t>& out, std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Hands the caller a handle of the bytes, as if the German file had opened.
void serve_from_memory(GuestContext& ctx, const std::string& host_path, std::vector<uint8_t> bytes) {
  const uint32_t handle = register_file_handle(ctx, host_path, std::move(bytes));
  ctx.write32(ctx.arg(1), handle);
  answer_call(ctx, 1);
}

}  // namespace

std::optional<std::string> english_text_path(const std::string& guest_path) {
  const size_t at = find_ignoring_case(guest_path, kGermanFolder);
  if (at == std::string_view::npos) return std::nullopt;
  return guest_path.substr(0, at) + std::string(kEnglishFolder) + guest_path.substr(at + kGermanFolder.size());
}

std::optional<std::vector<uint8_t>> complete_german_text(const std::vector<uint8_t>& german_file,
                                                         const std::vector<uint8_t>& english_file,
                                                         std::optional<uint8_t> text_key) {
  const std::optional<DecodedText> german = decode(german_file, text_key);
  const std::optional<DecodedText> english = decode(english_file, text_key);
  if (!german || !english) return std::nullopt;

  // The entry numbers the German text has.
  std::unordered_set<uint32_t> present;
  const std::string_view g = german->view();
  for (size_t start = 0; start <= g.size();) {
    size_t end = g.find('\n', start);
    if (end == std::string_view::npos) end = g.size();
    if (std::optional<uint32_t> id = parse_text_entry_id(g.substr(start, end - start), german->skip()))
      present.insert(*id);
    start = end + 1;
  }

  // The English entry lines it lacks, each with its line end. The scrambled
  // marker in front of an English file's first line stays behind.
  std::vector<uint8_t> missing;
  const std::string_view e = english->view();
  for (size_t start = 0; start < e.size();) {
    size_t end = e.find('\n', start);
    end = end == std::string_view::npos ? e.size() : end + 1;
    std::string_view line = e.substr(start, end - start);
    start = end;
    const std::optional<uint32_t> id = parse_text_entry_id(line, english->skip());
    if (!id || present.contains(*id)) continue;
    if (english->skip() && !line.empty() && static_cast<uint8_t>(line.front()) == *english->skip())
      line.remove_prefix(1);
    append(missing, line);
    if (!line.ends_with('\n')) append(missing, "\r\n");
  }
  if (missing.empty()) return std::nullopt;

  // Before the last end line, or at the end.
  size_t split = g.size();
  for (size_t start = 0; start < g.size();) {
    size_t end = g.find('\n', start);
    if (end == std::string_view::npos) end = g.size();
    if (is_text_end_line(g.substr(start, end - start))) split = start;
    start = end + 1;
  }
  std::vector<uint8_t> completed;
  append(completed, g.substr(0, split));
  if (split == 0 || g[split - 1] != '\n') append(completed, "\r\n");
  completed.insert(completed.end(), missing.begin(), missing.end());
  append(completed, g.substr(split));
  if (german->key) transform_text(completed, *german->key);
  return completed;
}

void german_fallback(GuestContext& ctx) {
  const std::string path = read_guest_cstr(ctx, ctx.arg(2));
  const std::optional<std::string> english_path = english_text_path(path);
  if (!english_path) return call_replaced(ctx, kOpenFileRead);

  const std::string german_host = guest_path_to_host(ctx, path);
  const std::string english_host = guest_path_to_host(ctx, *english_path);
  std::optional<std::vector<uint8_t>> english = read_host_file(english_host);
  if (!english) return call_replaced(ctx, kOpenFileRead);
  const std::optional<std::vector<uint8_t>> german = read_host_file(german_host);
  if (!german) return serve_from_memory(ctx, german_host, std::move(*english));

  if (!ends_with_ignoring_case(path, ".lcl")) return call_replaced(ctx, kOpenFileRead);
  std::optional<std::vector<uint8_t>> completed = complete_german_text(*german, *english, ctx.host->text_key);
  if (!completed) return call_replaced(ctx, kOpenFileRead);
  serve_from_memory(ctx, german_host, std::move(*completed));
}

}  // namespace recomp::mods
