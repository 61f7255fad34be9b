// A fresh folder under the system's temporary folder, removed with
// everything in it when the test is done.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "sys/files.h"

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
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(sys::to_path(path_), ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace recomp::testkit
