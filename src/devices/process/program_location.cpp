#include "process/program_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vexmorine {

std::string program_path() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return "";
    // readlink does not say when it cut the path short: retry larger until
    // the path fits with room to spare.
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    if (buffer.size() >= 65536) return "";
    buffer.resize(buffer.size() * 2);
  }
}

bool names_a_file(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace vexmorine
