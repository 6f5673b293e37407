#pragma once
// A folder of this test process's own for the files a test writes, under the
// test framework's temporary folder: made on first use, removed with what it
// holds when the process ends. Two runs of the suite side by side (two
// developers, or a run beside CI's) never write the same file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vexmorine::testing {

class ScratchFolder {
 public:
  ScratchFolder() : owner_(::getpid()) {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "vexmorine-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("vexmorine tests: cannot make a scratch folder");
      std::abort();
    }
    path_ = pattern;
  }
  // A forked child that ends normally leaves the folder to its parent.
  ~ScratchFolder() {
    if (::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  pid_t owner_;
  std::filesystem::path path_;
};

inline const std::filesystem::path& scratch_folder() {
  static const ScratchFolder folder;
  return folder.path();
}

}  // namespace vexmorine::testing
