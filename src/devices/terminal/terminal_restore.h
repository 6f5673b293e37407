#pragma once
// What puts the terminal back when the show cannot do it itself.
//
// While a Terminal holds the screen it arms the emergency restore: the bytes
// that give the screen back, and the keyboard modes to put back. A
// StderrCapture arms the descriptor that standard error goes back to. The
// emergency restore is a cleanup of process_signals.h, registered the first
// time anything is armed: a signal that ends the process (a second
// terminating signal, a crash) writes the bytes, puts the keyboard modes
// back and standard error, whatever of them is armed.
//
// Process-wide because a signal handler must reach it. One Terminal at a
// time.
#include <termios.h>

#include <string_view>

namespace vexmorine {

// Bytes that give the screen back (at most 96 are kept), written by the
// emergency restore until disarmed.
void arm_screen_restore(std::string_view bytes);
void disarm_screen_restore();
// The bytes last armed, for the orderly restore.
std::string_view screen_restore_bytes();

// Keyboard modes to put back: arm with the modes before the show;
// restore_keyboard() puts them back (once) and disarms.
void arm_keyboard_restore(const termios& saved);
void restore_keyboard();

// A descriptor that standard error is put back from (dup2), or -1.
void arm_stderr_restore(int saved_descriptor);
// Disarms and returns the armed descriptor (-1 when none).
int disarm_stderr_restore();

}  // namespace vexmorine
