#include "terminal/terminal_stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "terminal/terminal_restore.h"
#include "text/visible_text.h"

namespace vexmorine {
namespace {

bool is_known_driver_chatter(std::string_view line) {
  // What the sound system prints on machines without a sound card or a
  // sound server: expected there, and the show then runs silently anyway.
  for (std::string_view prefix :
       {"ALSA lib ", "Cannot connect to server", "jack server is not running", "JackShmReadWritePtr"}) {
    if (line.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return;
  capture_fd_ = dup(fileno(file));
  std::fclose(file);
  const int saved = dup(STDERR_FILENO);
  if (capture_fd_ < 0 || saved < 0 || dup2(capture_fd_, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (capture_fd_ >= 0) close(capture_fd_);
    capture_fd_ = -1;
    return;
  }
  fcntl(saved, F_SETFD, FD_CLOEXEC);
  fcntl(capture_fd_, F_SETFD, FD_CLOEXEC);
  arm_stderr_restore(saved);
}

StderrCapture::~StderrCapture() { finish(); }

std::string StderrCapture::finish() {
  std::string kept;
  if (capture_fd_ < 0) return kept;
  std::fflush(stderr);
  const int saved = disarm_stderr_restore();
  dup2(saved, STDERR_FILENO);
  close(saved);

  std::string captured;
  char chunk[4096];
  lseek(capture_fd_, 0, SEEK_SET);
  ssize_t count = 0;
  while ((count = read(capture_fd_, chunk, sizeof chunk)) > 0 && captured.size() < (1u << 20)) {
    captured.append(chunk, static_cast<std::size_t>(count));
  }
  close(capture_fd_);
  capture_fd_ = -1;

  std::size_t start = 0;
  while (start < captured.size()) {
    const std::size_t end = std::min(captured.find('\n', start), captured.size());
    const std::string_view line(captured.data() + start, end - start);
    // A library may quote what it was given (a device's description, a
    // file's tag): printed after the show, on the user's terminal, each line
    // is made visible.
    if (!line.empty() && !is_known_driver_chatter(line)) {
      kept += visible_text(line, visible_name_limit);
      kept += '\n';
    }
    start = end + 1;
  }
  return kept;
}

}  // namespace vexmorine
