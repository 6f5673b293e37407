/*
 * Writes the frames for --png into a private staging folder inside the target folder, then renames
 * them all into place. open() makes or opens the folder and checks every frame-named entry and the
 * other files. It then creates a locked staging folder named by pid and attempt, and registers
 * remove_frame_folder as a signal cleanup. write() counts each frame before creating it, so the
 * cleanup can find it. commit() checks every entry first, then renames each frame while
 * terminating signals are held. discard() and the signal handler share one removal that reads only
 * descriptors, first_, count_ and fixed char buffers.
 */
#include "files/frame_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "files/output_file.h"
#include "process/process_signals.h"
#include "text/visible_text.h"

namespace vexmorine {

namespace {

// Async-signal-safe decimal digits of `value`, at least `width` of them,
// followed by a NUL; returns the end.
char* write_decimal(std::uint64_t value, int width, char* out) {
  // A 64-bit value needs at most 20 digits, and callers pass a width of 6 or 1, so 24 slots are
  // enough.
  char digits[24];
  int count = 0;
  // Digits are gathered least significant first, padded with zeros, then copied out reversed: 42
  // at width 6 gives "000042".
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count < width) digits[count++] = '0';
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
  return out;
}

// No length check; returns the position of the NUL it wrote, so calls chain into one buffer that
// the caller sized.
char* append(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  *out = '\0';
  return out;
}

// The cleanup the signal handlers call; `folder` is the FrameFolder that open() registered.
void remove_frame_folder(void* folder) { static_cast<const FrameFolder*>(folder)->remove_from_signal_handler(); }

struct EntryFacts {
  struct stat status {};
  // Stays false for a missing entry, and then `status` holds nothing.
  bool exists = false;
};

// What `name` in the folder is, without following a link.
bool look_at_entry(int folder, const char* name, EntryFacts& facts, int& error_number) {
  if (::fstatat(folder, name, &facts.status, AT_SYMLINK_NOFOLLOW) == 0) {
    facts.exists = true;
    return true;
  }
  // A missing entry is not a failure: the result is true with exists still false. Any other errno
  // goes back through error_number for the message.
  error_number = errno;
  return errno == ENOENT;
}

std::string not_a_frame(const std::string& entry, const struct stat& status) {
  const char* what = S_ISLNK(status.st_mode)   ? "a symbolic link"
                     : S_ISDIR(status.st_mode) ? "a directory"
                                               : "not a regular file";
  return shown_path(entry) + ": is " + what +
         " named like a frame; nothing was written (remove it or choose "
         "another folder)";
}

// What entry `name` of the folder `path` (open as `folder`) is, when a frame
// may replace it: nothing, or a regular file that may be written (any
// regular file with `replace_read_only`). False with `error` naming it
// otherwise.
bool look_at_replaced_entry(int folder, const std::string& path, const char* name, bool replace_read_only,
                            EntryFacts& facts, std::string& error) {
  // Used only in messages; the lookups themselves go through the `folder` descriptor.
  const std::string shown = path + "/" + name;
  int error_number = 0;
  if (!look_at_entry(folder, name, facts, error_number)) {
    error = path_failure(shown, "cannot look at it", error_number);
    return false;
  }
  if (!facts.exists) return true;
  if (!S_ISREG(facts.status.st_mode)) {
    error = not_a_frame(shown, facts.status);
    return false;
  }
  // The write check runs against the folder descriptor and the bare name, not the path.
  if (!replace_read_only && is_read_only_file(folder, name, facts.status.st_mode)) {
    error = shown_path(shown) + ": is read-only; give --force to replace it";
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> stale_staging_folders(const std::string& path) {
  std::vector<std::string> stale;
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A path that cannot be opened or listed as a folder gives an empty list.
  DIR* entries = folder >= 0 ? ::fdopendir(folder) : nullptr;
  if (entries == nullptr) {
    if (folder >= 0) ::close(folder);
    return stale;
  }
  constexpr std::string_view prefix = ".frames.partial.";
  while (const dirent* entry = ::readdir(entries)) {
    // Only entries that begin with the staging prefix are considered.
    if (std::string_view(entry->d_name).substr(0, prefix.size()) != prefix) continue;
    // Never through a link; a folder no run holds a lock on.
    const int staging = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (staging < 0) continue;
    // Getting the lock means no running FrameFolder holds it, since one keeps its staging
    // descriptor locked until it closes it. Closing here drops the lock again.
    if (::flock(staging, LOCK_EX | LOCK_NB) == 0) stale.push_back(path + "/" + entry->d_name);
    ::close(staging);
  }
  ::closedir(entries);
  // Sorted, because readdir order is unspecified.
  std::sort(stale.begin(), stale.end());
  return stale;
}

// Frame 7 becomes "frame_000007.png"; numbers above 999999 simply get more digits.
void format_frame_name(std::uint64_t number, char* name) {
  char* end = append(name, "frame_");
  end = write_decimal(number, 6, end);
  append(end, ".png");
}

bool is_frame_name(std::string_view name) {
  constexpr std::string_view prefix = "frame_", suffix = ".png";
  // At least six characters must lie between prefix and suffix, all of them digits.
  // "frame_1234567.png" passes; "frame_12345.png" (too short) and "frame_00001a.png" do not.
  if (name.size() < prefix.size() + 6 + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix) {
    return false;
  }
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

bool FrameFolder::open(const std::string& path, const std::vector<std::string>& other_files, bool replace_read_only,
                       std::string& error) {
  // A reopened object first drops everything from an earlier open.
  discard();
  path_ = path;
  replace_read_only_ = replace_read_only;
  // An existing folder is accepted. created_folder_ records that discard may remove the folder
  // itself, frames included.
  if (::mkdir(path.c_str(), 0777) == 0) {
    created_folder_ = true;
  } else if (errno != EEXIST) {
    error = path_failure(path, "cannot create the folder", errno);
    return false;
  }
  folder_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    // ENOTDIR here means the path exists and is not a folder.
    error = errno == ENOTDIR ? shown_path(path) + ": not a folder (--png FILE goes with --at SECONDS)"
                             : path_failure(path, "cannot open the folder", errno);
    discard();
    return false;
  }
  // Runs before the staging folder exists, so a failure leaves at most the folder this run
  // created, which discard removes.
  if (!check_existing_frames(other_files, error)) {
    discard();
    return false;
  }
  // Tries .frames.partial.PID.0 up to .frames.partial.PID.99; an existing name moves on to the
  // next number.
  for (int attempt = 0; attempt < 100 && staging_ < 0; ++attempt) {
    char* end = append(staging_name_, ".frames.partial.");
    end = write_decimal(static_cast<std::uint64_t>(::getpid()), 1, end);
    end = append(end, ".");
    write_decimal(static_cast<std::uint64_t>(attempt), 1, end);
    if (::mkdirat(folder_, staging_name_, 0700) != 0) {
      if (errno == EEXIST) continue;
      error = path_failure(path, "cannot write in the folder", errno);
      // Cleared so discard does not remove a folder of that name that this run did not make.
      staging_name_[0] = '\0';
      discard();
      return false;
    }
    staging_ = ::openat(folder_, staging_name_, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (staging_ < 0) {
      error = path_failure(path, "cannot open a folder it just made", errno);
      discard();
      return false;
    }
    // Tells later runs that this folder is being written (stale_staging_folders).
    ::flock(staging_, LOCK_EX | LOCK_NB);
  }
  if (staging_ < 0) {
    error = shown_path(path) + ": cannot make a staging folder in it: too many .frames.partial folders";
    staging_name_[0] = '\0';
    discard();
    return false;
  }
  // The cleanup keeps `this`, so the object must not move until the slot is released; copying is
  // deleted.
  cleanup_slot_ = register_signal_cleanup(remove_frame_folder, this);
  if (cleanup_slot_ < 0) {
    error = shown_path(path) + ": too many outputs open at once";
    discard();
    return false;
  }
  return true;
}

bool FrameFolder::check_existing_frames(const std::vector<std::string>& other_files, std::string& error) const {
  std::vector<OtherFile> existing;
  return look_at_other_files(other_files, existing, error) && check_frame_entries(existing, error);
}

bool FrameFolder::look_at_other_files(const std::vector<std::string>& other_files, std::vector<OtherFile>& existing,
                                      std::string& error) const {
  struct stat folder_status {};
  if (::fstat(folder_, &folder_status) != 0) {
    error = path_failure(path_, "cannot look at the folder", errno);
    return false;
  }
  for (const std::string& other : other_files) {
    struct stat status {};
    // An empty name and "-" name no file in any folder.
    if (other.empty() || other == "-") continue;
    if (::stat(other.c_str(), &status) == 0) {
      // A character device is never compared, so outputs that share one do not clash.
      if (!S_ISCHR(status.st_mode)) existing.push_back({other, status});
      continue;
    }
    const std::size_t slash = other.rfind('/');
    // For a file that does not exist yet, its directory is compared with the folder by device and
    // inode, not by path: with --png out, "out/frame_000001.png" or "./out/frame_000001.png" both
    // clash.
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : other.substr(0, slash);
    const std::string name = slash == std::string::npos ? other : other.substr(slash + 1);
    struct stat directory_status {};
    if (::stat(directory.c_str(), &directory_status) == 0 && directory_status.st_dev == folder_status.st_dev &&
        directory_status.st_ino == folder_status.st_ino && is_frame_name(name)) {
      error = shown_path(other) + ": names a frame of the --png folder " + shown_path(path_);
      return false;
    }
  }
  return true;
}

bool FrameFolder::check_frame_entries(const std::vector<OtherFile>& existing, std::string& error) const {
  // The listing runs on a duplicate because closedir closes the descriptor it reads, and folder_
  // must stay open.
  const int listing = ::dup(folder_);
  DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (entries == nullptr) {
    if (listing >= 0) ::close(listing);
    error = path_failure(path_, "cannot read the folder", errno);
    return false;
  }
  bool fine = true;
  while (fine) {
    // Reset so that a null readdir with errno 0 means the end, and anything else a read error.
    errno = 0;
    const dirent* entry = ::readdir(entries);
    if (entry == nullptr) {
      if (errno != 0) {
        error = path_failure(path_, "cannot read the folder", errno);
        fine = false;
      }
      break;
    }
    // Only frame-named entries are checked; the first one that fails ends the loop.
    if (is_frame_name(entry->d_name)) fine = may_replace_entry(entry->d_name, existing, error);
  }
  ::closedir(entries);
  return fine;
}

bool FrameFolder::may_replace_entry(const char* name, const std::vector<OtherFile>& existing,
                                    std::string& error) const {
  EntryFacts facts;
  if (!look_at_replaced_entry(folder_, path_, name, replace_read_only_, facts, error)) return false;
  for (const OtherFile& other : existing) {
    // An entry that does not exist matches nothing, which the exists guard makes sure.
    if (facts.exists && other.status.st_dev == facts.status.st_dev && other.status.st_ino == facts.status.st_ino) {
      error = shown_path(path_ + "/" + name) + ": is the same file as " + shown_path(other.name);
      return false;
    }
  }
  return true;
}

bool FrameFolder::write(std::uint64_t number, const void* data, std::size_t size, std::string& error) {
  // Frames are consecutive from first_, so first_ + i for i below count_ names every frame that
  // commit and the cleanup touch.
  if (count_ == 0) first_ = number;
  char name[frame_name_size];
  format_frame_name(number, name);
  // Counted before it is created: a signal delivered as openat returns
  // must remove it too (removing a name not made yet does nothing).
  count_ = count_ + 1;
  // Keeps the count's store ahead of openat as seen by a signal handler on this thread.
  std::atomic_signal_fence(std::memory_order_release);
  const int file = ::openat(staging_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (file < 0) {
    const int create_error = errno;
    // Taken back because nothing was made, so commit never tries to move a missing name.
    count_ = count_ - 1;
    error = path_failure(path_ + "/" + name, "cannot create", create_error);
    return false;
  }
  const bool written = write_whole(file, data, size);
  // Saved at once, before close can overwrite errno.
  const int write_error = errno;
  if (!written) {
    ::close(file);
    error = path_failure(path_ + "/" + name, "cannot write", write_error);
    return false;
  }
  // EINTR from close is not treated as a failed write.
  if (::close(file) != 0 && errno != EINTR) {
    error = path_failure(path_ + "/" + name, "cannot write", errno);
    return false;
  }
  return true;
}

// A frame about to replace `number` in the folder takes over the mode, owner
// and group of what is there; anything but a regular file stops the commit.
bool FrameFolder::prepare_to_replace(std::uint64_t number, std::string& error) const {
  char name[frame_name_size];
  format_frame_name(number, name);
  EntryFacts facts;
  if (!look_at_replaced_entry(folder_, path_, name, replace_read_only_, facts, error)) return false;
  if (!facts.exists) return true;
  // The new frame is opened in staging without following links, and it takes the old file's mode
  // before renameat puts it in place.
  const int file = ::openat(staging_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) {
    error = path_failure(path_ + "/" + name, "cannot open the new frame", errno);
    return false;
  }
  take_over_mode(file, facts.status);
  ::close(file);
  return true;
}

bool FrameFolder::commit(std::string& error) {
  // A folder never opened, or already committed or discarded, has nothing to move.
  if (folder_ < 0) return true;
  // Terminating signals wait until this returns, so a signal never lands between two renames.
  const HoldTerminatingSignals one_step;
  const std::uint64_t count = static_cast<std::uint64_t>(count_);
  // Every frame is checked before the first one moves, so a planted entry
  // stops the commit with nothing changed.
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!prepare_to_replace(first_ + i, error)) {
      discard();
      return false;
    }
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    char name[frame_name_size];
    format_frame_name(first_ + i, name);
    // If a rename fails midway, discard() removes what is still staged; in a folder this run
    // created, it also removes frames already moved.
    if (::renameat(staging_, name, folder_, name) != 0) {
      error = path_failure(path_ + "/" + name, "cannot move the frame into the folder", errno);
      discard();
      return false;
    }
  }
  // After this the cleanup no longer reaches this object, so the state below can change freely.
  release_signal_cleanup(cleanup_slot_);
  count_ = 0;
  ::unlinkat(folder_, staging_name_, AT_REMOVEDIR);
  staging_name_[0] = '\0';
  created_folder_ = false;
  // With both descriptors at -1, a later commit returns true and discard removes nothing.
  close_descriptors();
  return true;
}

void FrameFolder::remove_from_signal_handler() const {
  if (staging_ >= 0) {
    // Read once, because count_ is volatile and the loop must see a single value.
    const std::uint64_t count = static_cast<std::uint64_t>(count_);
    char name[frame_name_size];
    for (std::uint64_t i = 0; i < count; ++i) {
      format_frame_name(first_ + i, name);
      ::unlinkat(staging_, name, 0);
      // A folder this run made holds only this run's frames, moved or not.
      if (created_folder_) ::unlinkat(folder_, name, 0);
    }
  }
  // Removed after its frames, because a non-empty folder cannot be removed.
  if (folder_ >= 0 && staging_name_[0] != '\0') ::unlinkat(folder_, staging_name_, AT_REMOVEDIR);
  // rmdir only succeeds once the folder is empty, so anything else put in it keeps it in place.
  if (created_folder_) ::rmdir(path_.c_str());
}

void FrameFolder::discard() {
  // The slot is released first, so a signal during the removal below finds no cleanup for this
  // object.
  release_signal_cleanup(cleanup_slot_);
  remove_from_signal_handler();
  count_ = 0;
  // A cleared name and created_folder_ make a second discard remove nothing.
  staging_name_[0] = '\0';
  created_folder_ = false;
  close_descriptors();
}

void FrameFolder::close_descriptors() {
  if (staging_ >= 0) ::close(staging_);
  if (folder_ >= 0) ::close(folder_);
  // -1 marks both as closed for every later call.
  staging_ = folder_ = -1;
}

}  // namespace vexmorine
