#pragma once
// Opening a file that the program writes, so that no path a user gives can
// damage what is already there.
//
// What a path names decides how it is written:
//   "-", /dev/stdout,          the caller's open descriptor (1, or N), written
//   /dev/stderr, /dev/fd/N,    directly as it was opened (appending when it
//   /proc/self/fd/N            appends), never closed, never replaced
//   a regular file, or a path  a temporary file beside it (PATH.partial, or
//   that does not exist yet    PATH.partial.N when that name is taken) created
//                              with O_EXCL (so never through a symlink), renamed
//                              over PATH by commit(), removed on every failure;
//                              it takes over the permission bits, owner and
//                              group of the file it replaces (owner and group
//                              where the process may set them); a read-only
//                              file is refused unless replace_read_only
//   a symlink to one of these  the same, for the file it points to: the link
//                              itself stays as it is
//   a character device, FIFO   written directly, in order; opened without
//   or socket                  O_TRUNC; never renamed or removed
//   a directory, a block       an error; nothing is opened
//   device, a dangling symlink
// A FIFO blocks in open() until a reader opens it, as any writer would.
//
// Until commit(), a temporary file is also removed when the process is ended
// by a signal while a RemoveTemporariesOnSignal guard is alive.
//
// Every error message names the path as given (escaped by visible_text).
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

#include "process/process_signals.h"

namespace vexmorine {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // Opens `path` as described above. False with `error` set on failure.
  bool open(const std::string& path, std::string& error, bool replace_read_only = false);
  // Writes all of data; false on failure, with the reason in error().
  bool write(const void* data, std::size_t size);
  // Completes the file's bytes: closes it, so that only the rename is left.
  // False with `error` set on failure, the temporary file then removed.
  bool finish(std::string& error);
  // Finishes the file if needed and renames a temporary file over the path.
  // False with `error` set on failure, the temporary file then removed.
  bool commit(std::string& error);
  // Abandons the file: a temporary file is closed and removed; a direct
  // output is closed and keeps what was written. Safe to call twice.
  void discard();

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }
  // The open descriptor, for writers that need one (a video muxer seeks in
  // a regular temporary file; a FIFO or device cannot seek). -1 when closed.
  int descriptor() const { return descriptor_; }
  // True when the output goes through a temporary file and a rename.
  bool replaces_by_rename() const { return !temporary_.empty(); }

 private:
  // The steps of open(), each false with `error`: a device, FIFO or socket
  // opened where it is; the temporary file beside target_, created, locked
  // and listed for the signal handler.
  bool open_in_place(std::string& error);
  bool create_temporary(std::string& error);

  std::string path_;       // as given
  std::string target_;     // what the rename replaces (a symlink resolved)
  std::string temporary_;  // "" for direct outputs
  std::string error_;
  int descriptor_ = -1;
  int slot_ = -1;  // the temporary file's slot in the signal handler's list
  bool owns_descriptor_ = false;
  bool finished_ = false;
};

// Refuses, before anything is opened, outputs that name the same file as
// each other or as one of the inputs: the same device and inode for files
// that exist, the same directory and name for paths that do not exist yet.
// Character devices are left out of the comparison: writing one replaces
// nothing (two outputs to /dev/null are fine). Returns false with `error`.
bool check_distinct_files(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                          std::string& error);

// While alive, a signal that would end the process (the terminating signals
// of process/process_signals.h, SIGPIPE included, and a crash) first removes
// the temporary files of every open OutputFile and runs every other
// registered cleanup (register_signal_cleanup: a FrameFolder's), then ends
// the process by that signal, so the exit status stays 128 + N. The previous
// handlers come back on destruction. One at a time, and not while a
// Terminal lives.
class RemoveTemporariesOnSignal {
 public:
  RemoveTemporariesOnSignal();
  ~RemoveTemporariesOnSignal();
  RemoveTemporariesOnSignal(const RemoveTemporariesOnSignal&) = delete;
  RemoveTemporariesOnSignal& operator=(const RemoveTemporariesOnSignal&) = delete;

 private:
  SignalHandlers handlers_;
  int slot_ = -1;  // the removal of the temporary files, among the cleanups
};

// The temporary files beside `path` (PATH.partial, PATH.partial.N) that no
// running render holds: left over from a run that was killed (SIGKILL, a
// power cut). A render holds a lock on its temporary file while it writes.
std::vector<std::string> stale_temporaries(const std::string& path);

// True when a file with this mode may not be written: no write permission
// for anyone, or none for this process (as faccessat judges `name` in
// `directory`).
bool is_read_only_file(int directory, const char* name, mode_t mode);
// Gives the open file `descriptor` the owner and group of `replaced` where the
// process may, then its permission bits (set-id and sticky bits left out).
void take_over_mode(int descriptor, const struct stat& replaced);

// Writes all of `size` bytes to `descriptor`, again after EINTR. False with
// errno set on failure.
bool write_whole(int descriptor, const void* data, std::size_t size);

// "PATH: what: reason", the path as shown_path shows it.
std::string path_failure(const std::string& path, const char* what, int error_number);

}  // namespace vexmorine
