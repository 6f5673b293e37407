#pragma once
// --png DIR: every frame as DIR/frame_NNNNNN.png, in a folder that others may
// be able to write to (a shared, world-writable folder, say).
//
// Nothing found in the folder is followed or written through:
//   - the folder is opened once (created when missing); every later step
//     works on its descriptor, so renaming or replacing the path meanwhile
//     changes nothing;
//   - the frames are written into a private staging folder made inside it
//     (.frames.partial.PID.N, mode 700), each file created with
//     O_CREAT | O_EXCL | O_NOFOLLOW;
//   - commit() moves them into the folder with renameat, which replaces a
//     directory entry and never follows a link.
// An entry named like a frame (frame_, six or more digits, .png) that is a
// symlink, a directory or any other non-regular file is an error naming it,
// found when the folder is opened and again before the frames move; nothing
// behind it is touched. So is a read-only frame (no write permission for
// this process, or for anyone), unless `replace_read_only`, and a frame name
// that is also one of `other_files` (the input, the other outputs): the same
// file, or the same new name in the same folder.
// A frame that replaces an earlier one keeps that file's permission bits,
// owner and group (owner and group where the process may set them).
//
// Until commit(), discard(), the destructor or a signal while a
// RemoveTemporariesOnSignal guard lives (output_file.h) removes every frame
// this run wrote, the staging folder, and the folder itself when this run
// created it. Frames of earlier runs stay as they were. commit() moves the
// frames as one step that a terminating signal waits for
// (HoldTerminatingSignals, process/process_signals.h): the frames are all
// the old ones or all the new.
//
// The staging folder is locked while this run writes it (flock), so that a
// staging folder left by a run that was killed (SIGKILL, a power cut) is
// told apart from one in use: stale_staging_folders() names those.
#include <sys/stat.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexmorine {

// The name of frame `number`: "frame_" + at least six digits + ".png".
// Async-signal-safe; `name` holds at least frame_name_size bytes.
inline constexpr std::size_t frame_name_size = 32;
void format_frame_name(std::uint64_t number, char* name);
// True for names format_frame_name gives.
bool is_frame_name(std::string_view name);

// The staging folders in the folder `path` that no running render holds:
// left over from a run that was killed. Nothing when `path` is not a folder.
std::vector<std::string> stale_staging_folders(const std::string& path);

class FrameFolder {
 public:
  FrameFolder() = default;
  FrameFolder(const FrameFolder&) = delete;
  FrameFolder& operator=(const FrameFolder&) = delete;
  ~FrameFolder() { discard(); }

  // Opens or creates the folder `path` and its staging folder. False with
  // `error` naming the path or the entry at fault; nothing is left then.
  bool open(const std::string& path, const std::vector<std::string>& other_files, bool replace_read_only,
            std::string& error);
  // Writes frame `number`; numbers come one after another. False with
  // `error`.
  bool write(std::uint64_t number, const void* data, std::size_t size, std::string& error);
  // Moves every frame into the folder. False with `error`; then whatever was
  // not moved yet is removed as by discard().
  bool commit(std::string& error);
  // Removes what this run wrote and has not committed; safe to call twice.
  void discard();

  // Called from the signal handler: the same as discard(), async-signal-safe.
  void remove_from_signal_handler() const;

 private:
  // An input or another output that exists, under the name it was given.
  struct OtherFile {
    std::string name;
    struct stat status;
  };
  // The checks of open(), before anything is written: no file of
  // `other_files` that does not exist yet would be made as a frame here
  // (those that do exist are kept in `existing`), and every entry named
  // like a frame may be replaced and is none of them. False with `error`
  // naming the first fault.
  bool check_existing_frames(const std::vector<std::string>& other_files, std::string& error) const;
  bool look_at_other_files(const std::vector<std::string>& other_files, std::vector<OtherFile>& existing,
                           std::string& error) const;
  bool check_frame_entries(const std::vector<OtherFile>& existing, std::string& error) const;
  bool may_replace_entry(const char* name, const std::vector<OtherFile>& existing, std::string& error) const;
  bool prepare_to_replace(std::uint64_t number, std::string& error) const;
  void close_descriptors();

  std::string path_;
  int folder_ = -1;   // the folder's descriptor
  int staging_ = -1;  // the staging folder's descriptor
  char staging_name_[64] = {};
  bool created_folder_ = false;
  bool replace_read_only_ = false;
  std::uint64_t first_ = 0;
  // Frames written so far: read by the signal handler.
  volatile std::sig_atomic_t count_ = 0;
  int cleanup_slot_ = -1;
};

}  // namespace vexmorine
