#pragma once
// `vexmorine render`: the show rendered headless, frame by frame, into files.
// The options, their limits and the output formats are in render_options.h
// and the help text; how each output path is written is in output_file.h.
namespace vexmorine {

// Returns the process exit code: 0 done; 1 for any error that is not a usage
// error (an input that cannot be read, a malformed script line, an output
// that cannot be written or names the same file as another, too many frames,
// no frame to write); 2 for bad arguments.
int run_render_command(int argc, char** argv);

}  // namespace vexmorine
