#pragma once
// The live show's command line as the program reads it: the arguments, then
// the settings file they choose (app/config_file.h), read here, before the
// terminal is touched. A file that is not there is no mistake when it is the
// usual one; one that --config names must be there. Either must be a regular
// file of at most largest_config_bytes: a FIFO, a device or a folder is
// refused without being read, so that the start cannot hang on it.
#include "app/live_options.h"

namespace vexmorine {

// argv[0] is the program; the options follow.
LiveRequest read_live_command(int argc, const char* const* argv);

}  // namespace vexmorine
