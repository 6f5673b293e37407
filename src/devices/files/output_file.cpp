#include "files/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "text/visible_text.h"

namespace vexmorine {

namespace {

// The temporary files open at this moment. A signal handler must reach them,
// so they live at namespace scope; a slot's path is complete before its flag
// is set, and the flag is cleared before the path is reused.
constexpr int temporary_slots = 16;
struct TemporarySlot {
  char path[PATH_MAX];
  volatile std::sig_atomic_t in_use;
};
TemporarySlot temporary_files[temporary_slots];

// Removes every temporary file open at this moment: a cleanup that the
// signal handlers run (process/process_signals.h).
void remove_temporaries(void*) {
  for (TemporarySlot& slot : temporary_files) {
    if (slot.in_use != 0) {
      ::unlink(slot.path);
    }
  }
}

int claim_slot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < temporary_slots; ++i) {
    if (temporary_files[i].in_use == 0) {
      std::memcpy(temporary_files[i].path, path.c_str(), path.size() + 1);
      // The handler may only see the flag once the path is complete.
      std::atomic_signal_fence(std::memory_order_release);
      temporary_files[i].in_use = 1;
      return i;
    }
  }
  return -1;
}

void release_slot(int& slot) {
  if (slot >= 0) temporary_files[slot].in_use = 0;
  slot = -1;
}

// A render tries this many names for a temporary file beside an output.
constexpr int temporary_names = 100;

// The name of the temporary file beside `target` at `attempt`, from 0:
// TARGET.partial, then TARGET.partial.1, ...
std::string temporary_name(const std::string& target, int attempt) {
  std::string name = target;
  name += ".partial";
  if (attempt > 0) {
    name += '.';
    name += std::to_string(attempt);
  }
  return name;
}

// What a path names, following symlinks; how it would be written.
struct PathFacts {
  bool exists = false;
  int open_descriptor = -1;  // the caller's descriptor that the path names
  struct stat status {};
  std::string target;  // the path a rename would replace
};

// The descriptor that "-", /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N names, or -1 for any other path.
int named_descriptor(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t length = std::strlen(prefix);
    if (path.size() > length && path.size() <= length + 9 && path.compare(0, length, prefix) == 0 &&
        path.find_first_not_of("0123456789", length) == std::string::npos) {
      return std::stoi(path.substr(length));
    }
  }
  return -1;
}

bool look_at(const std::string& path, PathFacts& facts, std::string& error) {
  const int descriptor = named_descriptor(path);
  if (descriptor >= 0) {
    facts.open_descriptor = descriptor;
    facts.exists = true;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fstat(descriptor, &facts.status) != 0) {
      error = shown_path(path) + ": names descriptor " + std::to_string(descriptor) + ", which is not open";
      return false;
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
      error =
          shown_path(path) + ": names descriptor " + std::to_string(descriptor) + ", which is open for reading only";
      return false;
    }
    if (S_ISDIR(facts.status.st_mode)) {
      error = shown_path(path) + ": is a directory; give a file name";
      return false;
    }
    return true;
  }
  facts.target = path;
  struct stat link_status {};
  if (::lstat(path.c_str(), &link_status) != 0) {
    if (errno == ENOENT) return true;
    error = path_failure(path, "cannot look at the output", errno);
    return false;
  }
  facts.exists = true;
  facts.status = link_status;
  if (S_ISLNK(link_status.st_mode)) {
    if (::stat(path.c_str(), &facts.status) != 0) {
      error = path_failure(path, "cannot follow the symbolic link", errno);
      return false;
    }
    if (S_ISREG(facts.status.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved) == nullptr) {
        error = path_failure(path, "cannot resolve the symbolic link", errno);
        return false;
      }
      facts.target = resolved;
    }
  }
  if (S_ISDIR(facts.status.st_mode)) {
    error = shown_path(path) + ": is a directory; give a file name";
    return false;
  }
  if (S_ISBLK(facts.status.st_mode)) {
    error = shown_path(path) + ": is a block device; give a file, a character device or a FIFO";
    return false;
  }
  return true;
}

// The directory part of a path ("." when it has none).
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A file's identity for the comparison: an existing file by device and
// inode, a new path by its directory's device and inode and its own name.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  bool character_device = false;
  bool operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && name == other.name;
  }
};

std::optional<Identity> output_identity(const std::string& path, std::string& error) {
  PathFacts facts;
  if (!look_at(path, facts, error)) return std::nullopt;
  if (facts.exists) {
    return Identity{facts.status.st_dev, facts.status.st_ino, "", S_ISCHR(facts.status.st_mode)};
  }
  struct stat directory {};
  if (::stat(directory_of(path).c_str(), &directory) != 0) {
    error = path_failure(path, "cannot use the directory of the output", errno);
    return std::nullopt;
  }
  const std::size_t slash = path.rfind('/');
  return Identity{directory.st_dev, directory.st_ino, slash == std::string::npos ? path : path.substr(slash + 1)};
}

}  // namespace

std::string path_failure(const std::string& path, const char* what, int error_number) {
  return shown_path(path) + ": " + what + ": " + std::strerror(error_number);
}

bool write_whole(int descriptor, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool OutputFile::open(const std::string& path, std::string& error, bool replace_read_only) {
  discard();
  path_ = path;
  error_.clear();
  finished_ = false;
  PathFacts facts;
  if (!look_at(path, facts, error)) {
    return false;
  }
  if (facts.open_descriptor >= 0) {
    descriptor_ = facts.open_descriptor;
    owns_descriptor_ = false;
    return true;
  }
  // A device, FIFO or socket: written where it is, never replaced.
  if (facts.exists && !S_ISREG(facts.status.st_mode)) return open_in_place(error);
  if (facts.exists && !replace_read_only && is_read_only_file(AT_FDCWD, facts.target.c_str(), facts.status.st_mode)) {
    error = shown_path(path) + ": is read-only; give --force to replace it";
    return false;
  }
  target_ = facts.target;
  if (!create_temporary(error)) return false;
  if (facts.exists) take_over_mode(descriptor_, facts.status);
  return true;
}

bool OutputFile::open_in_place(std::string& error) {
  descriptor_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ < 0) {
    error = path_failure(path_, "cannot open the output", errno);
    return false;
  }
  owns_descriptor_ = true;
  struct stat opened {};
  if (::fstat(descriptor_, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
    error = shown_path(path_) + ": changed while it was being opened";
    discard();
    return false;
  }
  return true;
}

bool OutputFile::create_temporary(std::string& error) {
  for (int attempt = 0; attempt < temporary_names; ++attempt) {
    const std::string name = temporary_name(target_, attempt);
    // O_EXCL with O_CREAT never follows a symlink, whoever made it.
    descriptor_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) {
      temporary_ = name;
      // Tells later runs that this file is being written (stale_temporaries).
      ::flock(descriptor_, LOCK_EX | LOCK_NB);
      break;
    }
    if (errno != EEXIST) {
      error = path_failure(path_, ("cannot create " + shown_path(name)).c_str(), errno);
      return false;
    }
  }
  if (descriptor_ < 0) {
    error = shown_path(path_) + ": cannot create a temporary file beside it: too many .partial files";
    return false;
  }
  owns_descriptor_ = true;
  slot_ = claim_slot(temporary_);
  if (slot_ < 0) {
    error = shown_path(path_) + ": too many outputs open at once";
    discard();
    return false;
  }
  return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (!write_whole(descriptor_, data, size)) {
    error_ = path_failure(path_, "cannot write", errno);
    return false;
  }
  return true;
}

bool OutputFile::finish(std::string& error) {
  if (finished_) return true;
  finished_ = true;
  if (temporary_.empty()) {
    if (owns_descriptor_ && ::close(descriptor_) != 0 && errno != EINTR) {
      error = path_failure(path_, "cannot write", errno);
      descriptor_ = -1;
      return false;
    }
    descriptor_ = -1;
    return true;
  }
  const int closed = ::close(descriptor_);
  descriptor_ = -1;
  if (closed != 0) {
    error = path_failure(path_, "cannot write", errno);
    discard();
    return false;
  }
  return true;
}

bool OutputFile::commit(std::string& error) {
  if (!finish(error)) return false;
  if (temporary_.empty()) return true;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = path_failure(path_, "cannot replace the output", errno);
    discard();
    return false;
  }
  release_slot(slot_);
  temporary_.clear();
  return true;
}

void OutputFile::discard() {
  if (descriptor_ >= 0 && owns_descriptor_) {
    ::close(descriptor_);
  }
  descriptor_ = -1;
  owns_descriptor_ = false;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  release_slot(slot_);
}

std::vector<std::string> stale_temporaries(const std::string& path) {
  std::vector<std::string> stale;
  PathFacts facts;
  std::string error;
  if (!look_at(path, facts, error) || facts.open_descriptor >= 0 || (facts.exists && !S_ISREG(facts.status.st_mode))) {
    return stale;
  }
  for (int attempt = 0; attempt < temporary_names; ++attempt) {
    const std::string name = temporary_name(facts.target, attempt);
    // Never through a link, never blocking on a FIFO planted there.
    const int file = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) continue;
    struct stat status {};
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && ::flock(file, LOCK_EX | LOCK_NB) == 0) {
      stale.push_back(name);
    }
    ::close(file);
  }
  return stale;
}

bool is_read_only_file(int directory, const char* name, mode_t mode) {
  // As root faccessat says yes to any file; the mode bits still tell that
  // its owner made it read-only.
  return (mode & 0222) == 0 || ::faccessat(directory, name, W_OK, AT_EACCESS) != 0;
}

void take_over_mode(int descriptor, const struct stat& replaced) {
  // Owner and group first: a change of owner may clear permission bits.
  if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) {
    [[maybe_unused]] const int group_only = ::fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid);
  }
  [[maybe_unused]] const int mode_set = ::fchmod(descriptor, replaced.st_mode & 0777);
}

bool check_distinct_files(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                          std::string& error) {
  std::vector<std::optional<Identity>> seen;
  for (const std::string& output : outputs) {
    std::optional<Identity> identity = output_identity(output, error);
    if (!identity) return false;
    for (std::size_t other = 0; other < seen.size(); ++other) {
      if (!identity->character_device && *identity == *seen[other]) {
        error = shown_path(output) + ": names the same file as the output " + shown_path(outputs[other]);
        return false;
      }
    }
    seen.push_back(std::move(identity));
  }
  for (const std::string& input : inputs) {
    struct stat status {};
    if (input.empty() || ::stat(input.c_str(), &status) != 0 || S_ISCHR(status.st_mode)) {
      continue;
    }
    const Identity identity{status.st_dev, status.st_ino, "", false};
    for (std::size_t output = 0; output < seen.size(); ++output) {
      if (*seen[output] == identity) {
        error = shown_path(outputs[output]) + ": names the same file as the input " + shown_path(input);
        return false;
      }
    }
  }
  return true;
}

RemoveTemporariesOnSignal::RemoveTemporariesOnSignal()
    : handlers_(SignalAnswer::end_at_once), slot_(register_signal_cleanup(remove_temporaries, nullptr)) {}

RemoveTemporariesOnSignal::~RemoveTemporariesOnSignal() { release_signal_cleanup(slot_); }

}  // namespace vexmorine
