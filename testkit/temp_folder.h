// A fresh folder under the system's temporary folder, removed with
// everything in it when the test is done.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "sys/host_files.h"

namespace recomp::testkit {

class TempFolder {
 public:
  TempFolder() {
    static thread_local std::mt19937_64 names(std::random_device{}());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = base / ("recomp-test-" + std::to_string(names()));
      std::error_code ec;
      // create_directory is false for a folder that was there already.
      if (std::filesystem::create_directory(candidate, ec)) path_ = sys::path_text(candidate);
    }
    if (path_.empty()) throw std::runtime_error("no temporary folder");
  }
  ~TempFolder() { remove_tree(sys::to_path(path_)); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  // Everything below `folder`, one pass: a file a test still holds open can
  // stay behind on Windows (where it goes once closed) without the removal
  // going round in circles, as the library's remove_all does there.
  static void remove_tree(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind_error;
      if (it->is_directory(kind_error) && !it->is_symlink(kind_error))
        remove_tree(it->path());
      else
        std::filesystem::remove(it->path(), kind_error);
    }
    std::filesystem::remove(folder, ec);
  }
  std::string path_;
};

// A file to capture output in, open for reading and writing, removed with
// its folder when done. Not the C library's tmpfile(): on Windows that picks
// names which test programs running side by side can take at once, and then
// one of them gets no file.
class ScratchFile {
 public:
  ScratchFile() : file_(sys::open_stdio_file(folder_ / "capture", "w+b")) {
    if (file_ == nullptr) throw std::runtime_error("no scratch file in " + folder_.path());
  }
  ~ScratchFile() { close(); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::FILE* get() const { return file_; }
  std::string path() const { return folder_ / "capture"; }
  void close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
  }

 private:
  TempFolder folder_;  // made first, so the file has somewhere to be
  std::FILE* file_;
};

// Whether the file system at `folder` takes names that differ only in letter
// case for one name (as Windows's usually does).
inline bool ignores_letter_case(const std::string& folder) {
  const std::filesystem::path probe = sys::to_path(folder) / "letter-case-probe";
  std::error_code ec;
  if (!std::filesystem::create_directory(probe, ec)) return false;
  const bool same = std::filesystem::exists(sys::to_path(folder) / "LETTER-CASE-PROBE", ec);
  std::filesystem::remove(probe, ec);
  return same;
}

}  // namespace recomp::testkit
