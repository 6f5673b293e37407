#include "app/live_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/config_file.h"
#include "text/visible_text.h"

namespace vexmorine {

namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The settings file's text; false with `error` when it cannot be read.
// `missing` is set when there is no such file.
bool read_config_text(const std::string& path, std::string& text, bool& missing, std::string& error) {
  const std::string shown = visible_text(path, visible_name_limit);
  // Without blocking: opening a FIFO for reading would wait for a writer.
  const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  missing = file < 0 && (errno == ENOENT || errno == ENOTDIR);
  if (file < 0) {
    error = shown + ": cannot read the settings file: " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  if (!regular || static_cast<std::size_t>(status.st_size) > largest_config_bytes) {
    ::close(file);
    error = shown + (regular ? ": the settings file is larger than " + std::to_string(largest_config_bytes >> 10) +
                                   " KiB; is it the right file?"
                             : ": the settings file is not a regular file");
    return false;
  }
  // One more byte than allowed tells a file that grew meanwhile.
  text.assign(largest_config_bytes + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t count = ::read(file, text.data() + length, text.size() - length);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count < 0) error = shown + ": cannot read the settings file: " + std::strerror(errno);
      break;
    }
    length += static_cast<std::size_t>(count);
  }
  ::close(file);
  text.resize(length);
  if (error.empty() && length > largest_config_bytes) {
    error = shown + ": the settings file is larger than " + std::to_string(largest_config_bytes >> 10) + " KiB";
  }
  return error.empty();
}

// Music the settings file names that is not there is a mistake in the
// file, told at its line like the others; what is there is checked further
// with the rest of the music (decoding/music_list.h).
LiveRequest check_named_music(LiveRequest request) {
  for (std::size_t i = 0; i < request.music_named_at.size() && i < request.options.music_paths.size(); ++i) {
    const std::string& path = request.options.music_paths[i];
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      return usage_error_request(request.music_named_at[i] + ": cannot open " + quoted(path) + ": " +
                                 std::strerror(errno));
    }
  }
  return request;
}

}  // namespace

LiveRequest read_live_command(int argc, const char* const* argv) {
  const LiveRequest request = parse_live_options(argc, argv);
  if (request.action != LiveRequest::Action::show) return request;
  ConfigText config;
  config.home = environment("HOME");
  config.path = config_path_for(request, environment("XDG_CONFIG_HOME"), config.home);
  if (config.path.empty()) return request;
  bool missing = false;
  std::string error;
  if (!read_config_text(config.path, config.text, missing, error)) {
    if (missing && !request.config) return request;
    return usage_error_request(std::move(error));
  }
  return check_named_music(parse_live_options(argc, argv, &config));
}

}  // namespace vexmorine
