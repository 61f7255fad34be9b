// The game-folder view: guest paths to host paths inside the game folder,
// letter case resolved against what the folders really hold.
#include "host/paths.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "cpu/guest_context.h"
#include "host/host_state.h"
#include "sys/host_files.h"

namespace recomp {

namespace fs = std::filesystem;

namespace {

// Host paths (folder joined with the lower-cased name) whose "differ only in
// case" warning was printed in this run.
std::mutex g_warned_lock;
std::set<std::string> g_warned;

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold_ascii(c);
  return out;
}

bool equal_ascii_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Whether `path` (already free of links) lies in or below `root`.
bool within(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// Whether the entry at `path` keeps us inside `real_root`: anything but a
// link (on Windows any reparse point, a junction among them) does; a link
// only when it leads to something that exists inside.
bool stays_inside(const std::string& path, const fs::path& real_root) {
  if (sys::entry_kind(path) != sys::EntryKind::link) return true;
  const std::optional<std::string> target = sys::resolved_path(path);
  return target && within(sys::to_path(*target), real_root);
}

struct Candidate {
  std::string raw;   // the entry's name as the host keeps it
  std::string text;  // the same as UTF-8 text
};

void warn_ambiguous(const std::string& folder, const std::vector<Candidate>& candidates) {
  {
    std::lock_guard<std::mutex> lock(g_warned_lock);
    if (!g_warned.insert(join(folder, lower_ascii(candidates.front().raw))).second) return;
  }
  std::string names;
  for (const Candidate& c : candidates) {
    if (!names.empty()) names += ", ";
    names += c.text;
  }
  std::fprintf(stderr, "warning: %s has files that differ only in case: %s; keep one of them\n", folder.c_str(),
               names.c_str());
}

// The name under which `component` is found in `folder`, or the component
// itself when nothing matches.
std::string resolve_component(const std::string& folder, const std::string& component) {
  std::vector<Candidate> candidates;
  std::error_code ec;
  fs::directory_iterator it(sys::to_path(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string raw = sys::path_text(it->path().filename());
    std::string text = utf8_lossy(raw);
    if (equal_ascii_folded(text, component)) candidates.push_back({std::move(raw), std::move(text)});
  }
  if (candidates.empty()) return component;
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.raw < b.raw; });
  if (candidates.size() > 1) warn_ambiguous(folder, candidates);
  for (const Candidate& c : candidates)
    if (c.text == component) return c.raw;
  return candidates.front().raw;
}

}  // namespace

std::string lookup_case_insensitive(const std::string& root, std::string_view relative) {
  // The host's file functions would stop at a zero byte, and a name cut
  // there can be "..": the path ends at it, as the guest's own text does.
  relative = relative.substr(0, relative.find('\0'));
  std::error_code ec;
  fs::path real_root;
  if (std::optional<std::string> resolved = sys::resolved_path(root)) real_root = sys::to_path(*resolved);
  else real_root = fs::absolute(sys::to_path(root), ec).lexically_normal();

  // The names chosen so far below root; ".." takes one back, never above
  // root, so a path can't climb out of it.
  std::vector<std::string> chosen;
  std::string result = root;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string component(relative.substr(start, end - start));
    start = end + 1;
    if (component.empty() || component == "." || component.back() == ':') continue;
    if (component == "..") {
      if (!chosen.empty()) chosen.pop_back();
      result = root;
      for (const std::string& name : chosen) result = join(result, name);
      continue;
    }
    // A name the host would take as something else than an entry of this
    // folder (a device such as "NUL" on Windows, a stream "a:b", a name
    // whose trailing dots the system drops) leads nowhere the game may go.
    if (!sys::plain_entry_name(component)) return {};
    std::string name = resolve_component(result, component);
    result = join(result, name);
    chosen.push_back(std::move(name));
  }
  // Every step of the final path has to keep inside root: a symbolic link
  // that leads out of it (or nowhere) is not followed, since the game's files
  // are all it may read or write, and a link in its folder could otherwise
  // hand it any file of the host.
  std::string step = root;
  for (const std::string& name : chosen) {
    step = join(step, name);
    if (!stays_inside(step, real_root)) return {};
  }
  return result;
}

std::string guest_path_to_host(GuestContext& ctx, std::string_view guest_path) {
  std::string path(guest_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  // Only the prefix is compared without case; no character outside ASCII
  // lower-cases into "c:/game", so ASCII folding is all the test needs.
  const std::string lower = lower_ascii(path.substr(0, 8));
  std::string_view rest = path;
  if (lower.starts_with("c:/game/")) rest.remove_prefix(8);
  else if (lower.starts_with("c:/game")) rest.remove_prefix(7);
  else if (lower.starts_with("./")) rest.remove_prefix(2);
  while (rest.starts_with('/')) rest.remove_prefix(1);
  return lookup_case_insensitive(ctx.host->game_folder, rest);
}

}  // namespace recomp
