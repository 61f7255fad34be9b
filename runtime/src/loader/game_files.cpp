#include "loader/game_files.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "pe/pe_image.h"
#include "sys/fatal.h"
#include "sys/host_files.h"
#include "sys/sha256.h"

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

// The release the game needs and where to put it: the end of every report.
std::string report_ending(const GameDescription& description) {
  const std::string name(description.name);
  return name + " needs " + std::string(description.expected_release) +
         ".\n\nPut this program in the game's folder, or put the game's files in a folder named game beside it, or "
         "start it with the folder as its argument.";
}

// The full path of a folder as the system resolves it; the text unchanged
// when it can't.
std::string absolute_text(const std::string& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(sys::to_path(folder), ec).lexically_normal();
  if (ec) return folder;
  if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();  // "x/." is "x"
  return sys::path_text(absolute);
}

// The whole of a module file, or nothing with the system's error.
std::optional<std::vector<uint8_t>> read_module_file(const std::string& path, std::error_code& error) {
  const sys::FileHandle file = sys::open_file(path, sys::kOpenRead, error);
  if (file == sys::kNoFile) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  for (;;) {
    uint64_t done = 0;
    error = sys::read_file(file, buffer, sizeof buffer, done);
    if (error) break;
    if (done == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + done);
  }
  sys::close_file(file);
  if (error) return std::nullopt;
  return bytes;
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

void warn_unverified_modules(const GameDescription& description,
                             const std::vector<std::pair<std::string_view, std::string>>& modules) {
  if (modules.empty()) return;
  std::string line = "warning: this build doesn't know the digests of " + std::string(description.expected_release) +
                     ", so its modules are taken unchecked:";
  for (size_t i = 0; i < modules.size(); ++i)
    line += (i ? ", " : " ") + std::string(modules[i].first) + " (SHA-256 " + modules[i].second + ")";
  // The launcher checks the folder again whenever it changes and the start
  // once more: the same modules are told once.
  static std::mutex lock;
  static std::string last;
  std::lock_guard guard(lock);
  if (line == last) return;
  last = line;
  print_start_line(stderr, line);
}

std::optional<std::string> module_file_problem(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return "is empty";
  if (std::optional<PeFileProblem> problem = pe_file_problem(bytes))
    return (problem->cut_short ? "is cut short: " : "isn't a 32-bit Windows program: ") + problem->why;
  return std::nullopt;
}

// A file that is not the release's is not always another version: one that
// is empty, can't be read or was cut short in copying needs copying again,
// not another release, so each cause has its own line and its own sentence;
// telling all of them "a different version" would send players after a
// release they already have. A build without the release's digests can only
// check that a module is a whole program, so such modules are taken with a
// warning rather than all refused.
std::optional<std::string> check_game_files(const GameDescription& description, const std::string& folder) {
  std::error_code ec;
  const std::string name(description.name);
  const fs::path canonical = fs::canonical(sys::to_path(folder), ec);
  std::string report = name + " can't start, because of the files in this folder:\n" +
                       (ec ? folder : sys::path_text(canonical)) + "\n";
  const std::string ending = "\n" + report_ending(description);

  // A folder that is there but can't be listed: its files may all be there.
  if (sys::entry_kind(folder) != sys::EntryKind::missing) {
    std::error_code listing;
    fs::directory_iterator it(sys::to_path(folder), listing);
    if (listing) return report + "\nThe folder can't be read: " + listing.message() + "\n" + ending;
  }

  // The lines of the report, in this order, each naming its files.
  enum Kind { kMissing, kEmpty, kUnreadable, kCutShort, kDamaged, kDifferent, kKinds };
  static constexpr std::string_view kLines[kKinds] = {"Missing", "Empty", "Can't be read", "Cut short", "Damaged",
                                                       "From a different version"};
  std::vector<std::string_view> named[kKinds];
  std::vector<std::string> details;  // what is wrong with each file, one sentence each
  std::vector<std::pair<std::string_view, std::string>> unverified;
  for (const ModuleRecord& module : description.modules) {
    const std::optional<std::string> path = find_game_file(folder, module.file_name);
    if (!path) {
      named[kMissing].push_back(module.file_name);
      continue;
    }
    std::error_code read_error;
    const std::optional<std::vector<uint8_t>> bytes = read_module_file(*path, read_error);
    if (!bytes) {
      named[kUnreadable].push_back(module.file_name);
      details.push_back(std::string(module.file_name) + " can't be read: " + read_error.message() + ".");
      continue;
    }
    const std::string digest = sha256_hex(sha256_digest(*bytes));
    if (!module.digest.empty() && digest == module.digest) continue;
    // Not the release's file (or no digest to tell): what is wrong with it,
    // else it is another version, or one taken on trust.
    if (bytes->empty()) {
      named[kEmpty].push_back(module.file_name);
      continue;
    }
    if (std::optional<PeFileProblem> problem = pe_file_problem(*bytes)) {
      named[problem->cut_short ? kCutShort : kDamaged].push_back(module.file_name);
      details.push_back(std::string(module.file_name) + (problem->cut_short ? " is cut short: " : " isn't a 32-bit Windows program: ") +
                        problem->why + ".");
      continue;
    }
    if (!module.digest.empty())
      named[kDifferent].push_back(module.file_name);
    else
      unverified.emplace_back(module.file_name, digest);
  }
  bool any = false;
  for (size_t k = 0; k < kKinds; ++k) {
    if (named[k].empty()) continue;
    any = true;
    report += "\n" + std::string(kLines[k]) + ": " + joined(named[k]) + "\n";
  }
  if (!any) {
    warn_unverified_modules(description, unverified);
    return std::nullopt;
  }
  if (const size_t spoilt = named[kEmpty].size() + details.size(); spoilt != 0) {
    report += "\n";
    for (const std::string& detail : details) report += detail + "\n";
    report += spoilt == 1 ? "Copy it again from the game's disc or its installed folder.\n"
                          : "Copy them again from the game's disc or its installed folder.\n";
  }
  return report + ending;
}

std::vector<std::string> folder_candidates(const std::optional<std::string>& program_folder) {
  std::vector<std::string> candidates{"game"};
  if (program_folder) candidates.push_back(sys::path_text(sys::to_path(*program_folder) / "game"));
  candidates.push_back(".");
  if (program_folder) candidates.push_back(*program_folder);
  return candidates;
}

std::optional<std::string> find_game_folder(const GameDescription& description,
                                            const std::vector<std::string>& candidates) {
  // A description without modules names no executable to look for: its
  // first module would be read from an empty list.
  if (description.modules.empty()) return std::nullopt;
  // Only a folder that holds the executable: any other can't start the game,
  // and taken it would fail later with a report about that one folder, where
  // finding none names every folder looked in and says where to put the game.
  for (const std::string& candidate : candidates)
    if (const std::optional<std::string> path = find_game_file(candidate, description.modules.front().file_name)) {
      // A folder of that name is no executable to start.
      std::error_code ec;
      if (fs::is_regular_file(sys::to_path(*path), ec)) return candidate;
    }
  return std::nullopt;
}

std::string no_game_folder_report(const GameDescription& description, const std::vector<std::string>& candidates) {
  const std::string name(description.name);
  const std::string executable =
      description.modules.empty() ? std::string("the game") : std::string(description.modules.front().file_name);
  std::string report = name + " can't start: no game folder was named, and none of the folders it looks in holds " +
                       executable + ":\n";
  for (const std::string& candidate : candidates) {
    const std::string full = absolute_text(candidate);
    report += "  " + candidate + (full == candidate ? "" : " (" + full + ")") + "\n";
  }
  return report + "\n" + report_ending(description);
}

}  // namespace recomp
