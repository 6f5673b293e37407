#pragma once
// Keeps stray messages of libraries off the picture.
//
// A StderrCapture sends what is written to standard error (fd 2) to an
// unnamed temporary file while it lives. finish() (or the destructor) puts
// fd 2 back; finish() returns the text, without the lines that sound drivers
// print on machines without a sound card, each line made visible
// (text/visible_text.h) and cut at visible_name_limit (at most 1 MiB is read
// back). If the process dies by a signal meanwhile, the emergency restore of
// terminal_restore.h puts fd 2 back first.
#include <string>

namespace vexmorine {

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string finish();

 private:
  int capture_fd_ = -1;
};

}  // namespace vexmorine
