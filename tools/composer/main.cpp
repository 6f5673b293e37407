// vexmorine_composer: writes the stand-in soundtrack as an Ogg Vorbis file.
//
//   vexmorine_composer OUT.ogg [--seconds N]
//
// N defaults to the whole piece (473 s); a shorter N renders its beginning.
// The file is written under a temporary name and renamed when complete, so
// an interrupted run never leaves a truncated OUT.ogg behind.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "composer/encode_soundtrack.h"
#include "composer/soundtrack.h"

namespace {

int usage() {
  std::cerr << "usage: vexmorine_composer OUT.ogg [--seconds N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  double seconds = vexmorine::composer::soundtrack_seconds;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      char* end = nullptr;
      seconds = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(seconds > 0.0) || seconds > 3600.0) {
        std::cerr << "vexmorine_composer: --seconds wants a number from 0 to 3600\n";
        return 2;
      }
    } else if (!argument.empty() && argument[0] != '-' && output.empty()) {
      output = argument;
    } else {
      return usage();
    }
  }
  if (output.empty()) {
    return usage();
  }

  const std::string partial = output + ".partial";
  try {
    {
      std::ofstream file(partial, std::ios::binary | std::ios::trunc);
      if (!file) {
        std::cerr << "vexmorine_composer: cannot write " << partial << "\n";
        return 1;
      }
      vexmorine::composer::encode_soundtrack(file, seconds);
      file.close();
      if (!file) {
        std::cerr << "vexmorine_composer: writing " << partial << " failed\n";
        return 1;
      }
    }
    std::filesystem::rename(partial, output);
  } catch (const std::exception& error) {
    std::cerr << "vexmorine_composer: " << error.what() << "\n";
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
