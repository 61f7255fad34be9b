#include "loader/game_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "sys/sha256.h"
#include "sys/files.h"

namespace recomp {

namespace fs = std::filesystem;

namespace {

// The entry of `folder` named `part` in any letter case: the first one the
// listing gives.
std::optional<fs::path> find_entry(const fs::path& folder, std::string_view part) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const fs::path name = it->path().filename();
    if (equal_ignoring_ascii_case(sys::path_text(name), part)) return folder / name;
  }
  return std::nullopt;
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) text += ", ";
    text += names[i];
  }
  return text;
}

// The digest of a file that can't be read is that of no bytes.
std::string digest_of(const std::string& path) {
  if (std::optional<std::string> digest = sha256_file_hex(path)) return *digest;
  return sha256_hex(sha256_digest({}));
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

std::optional<std::string> find_game_file(const std::string& folder, std::string_view name) {
  fs::path path = sys::to_path(folder);
  // Every part in turn, including an empty last one after a trailing "/"
  // (which no entry matches).
  for (size_t start = 0;;) {
    const size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    std::optional<fs::path> entry = find_entry(path, part);
    if (!entry) return std::nullopt;
    path = std::move(*entry);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return sys::path_text(path);
}

std::optional<std::string> check_game_files(const GameDescription& description, const std::string& folder) {
  const std::string empty_digest = sha256_hex(sha256_digest({}));
  std::vector<std::string_view> missing, different;
  for (const ModuleRecord& module : description.modules) {
    const std::optional<std::string> path = find_game_file(folder, module.file_name);
    if (!path) {
      missing.push_back(module.file_name);
      continue;
    }
    const std::string digest = digest_of(*path);
    if (!module.digest.empty()) {
      if (digest != module.digest) different.push_back(module.file_name);
      continue;
    }
    // This build doesn't know the release's digest for the file. A file
    // without bytes (or one that can't be read) is no module of any release;
    // anything else is taken on trust, and said so.
    if (digest == empty_digest) {
      different.push_back(module.file_name);
      continue;
    }
    std::fprintf(stderr, "warning: couldn't verify %s: its SHA-256 is %s, and this build doesn't know the digest of %.*s\n",
                 path->c_str(), digest.c_str(), int(description.expected_release.size()),
                 description.expected_release.data());
  }
  if (missing.empty() && different.empty()) return std::nullopt;

  std::error_code ec;
  const fs::path canonical = fs::canonical(sys::to_path(folder), ec);
  const std::string name(description.name);
  std::string report = name + " can't start, because of the files in this folder:\n" +
                       (ec ? folder : sys::path_text(canonical)) + "\n";
  if (!missing.empty()) report += "\nMissing: " + joined(missing) + "\n";
  if (!different.empty()) report += "\nFrom a different version: " + joined(different) + "\n";
  report += "\n" + name + " needs " + std::string(description.expected_release) +
            ".\n\nPut this program in the game's folder, or put the game's files in a folder named game beside it, "
            "or start it with the folder as its argument.";
  return report;
}

}  // namespace recomp
