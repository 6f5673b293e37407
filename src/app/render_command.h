#pragma once
// `vexmorine render`: the show rendered headless, frame by frame, into files.
//
//   render --script FILE --cells OUT [--ansi OUT] [--colors 16|truecolor]
//   render --music FILE --fps N [--from S] [--to S] --cells OUT [--ansi OUT] ...
//
// --cells receives per frame 4000 code page 850 characters followed by 4000
// little-endian 16-bit console attributes (12000 bytes). Outputs are written
// under a temporary name and renamed only when complete.
namespace vexmorine {

// Returns the process exit code: 0 done, 1 an output or music could not be
// written or read, 2 bad arguments or a malformed script line.
int run_render_command(int argc, char** argv);

}  // namespace vexmorine
