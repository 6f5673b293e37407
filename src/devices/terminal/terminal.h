#pragma once
// The terminal the live show draws on.
//
// A Terminal takes over standard input and output for its lifetime:
//   set-up   title stack pushed (CSI 22;0t), the start-up title (OSC 0), an
//            optional request for an 80 x 50 window (CSI 8;50;80t, which
//            terminals may ignore), the alternate screen, the cursor hidden,
//            line wrap off, and the keyboard raw without echo. Ctrl-C still
//            raises SIGINT and Ctrl-Z SIGTSTP; the quit key is switched off.
//   frames   present() shows a picture through a CellEncoder and writes it, with
//            a title change if there is one, in a single write.
//   keys     read_key() takes at most one key; escape sequences are taken whole
//            (see key_reader.h).
//   restore  restore() (or the destructor) puts back the main screen, cursor,
//            wrap, keyboard modes and the title, and the previous signal
//            handlers.
//   stop     on SIGTSTP (stop_requested()), suspend() gives the terminal
//            back as restore() does, stops the process, and once continued
//            in the foreground takes the terminal again as set-up did; the
//            next frame redraws the whole screen. Continued in the
//            background (bg), it stops again until it is the foreground
//            job; so does set-up, for a show started in the background.
//            The terminal itself never stops the show (SIGTTIN and SIGTTOU
//            are blocked on the Terminal's thread until restore): under a
//            script, the shell takes the terminal as soon as the script
//            stops, before the show has given it back, and a key read or a
//            frame written meanwhile must not stop it half-way. The size
//            notice and the message box do this themselves.
// Every way out restores the terminal:
//   - a terminating signal (the end_orderly answer of process_signals.h) is
//     recorded
//     (caught_signal()); present() and read_key() then report the end, and
//     a write blocked on a slow terminal is interrupted;
//   - a closed terminal: a write that fails (EIO, EPIPE; SIGPIPE is ignored)
//     ends the show (output_closed());
//   - a crash: the emergency restore (terminal_restore.h) puts it back.
// Window size: the picture is centred or clipped (see cell_encoder.h) and a
// SIGWINCH redraws the whole screen, the margin around the picture cleared
// to the console's black.
//
// One Terminal at a time, on the main thread. Signals are taken on the thread
// that created the Terminal only if other threads block them: start threads
// (the audio library) inside a BlockShowSignals scope (process_signals.h).
#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal_codec/cell_encoder.h"
#include "terminal_codec/terminal_size_notice.h"

namespace vexmorine {

bool output_is_terminal();  // standard output (fd 1) is a terminal
bool input_is_terminal();   // standard input (fd 0) is a terminal

struct TerminalSetup {
  ColourPath colour_path = ColourPath::ansi16;
  bool utf8 = true;
  // The window title from set-up until the first set_title(); empty leaves the
  // title alone.
  std::string_view title;
  // Ask the terminal for a window the picture fits (160 x 50 unless the cell
  // width is 1, then 80 x 50); at restore, if the window then has that size,
  // ask for the size it had at set-up.
  bool request_picture_size = false;
  // Terminal columns per picture cell: 1, 2 or automatic_cell_width
  // (terminal_size_notice.h), chosen again at every resize.
  int cell_width = 1;
};

class Terminal {
 public:
  explicit Terminal(const TerminalSetup& setup);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Restores everything set-up changed. Idempotent.
  void restore();

  // Before the show: while the terminal is smaller than the picture needs,
  // shows the size notice (terminal_size_notice.h), redrawn at each resize.
  enum class SizeWait { fits, start_anyway, quit, ended };
  // fits at once when the terminal is large enough or standard input is not
  // a terminal, and as soon as a resize makes it fit; start_anyway on Enter,
  // quit on Esc, ended on a terminating signal or a closed terminal. The
  // clipping record (clipped(), smallest_*()) starts when this returns.
  SizeWait wait_for_room();

  // Shows 4000 characters and attributes (cell x + 80 * y) and the latest
  // title, in one write. false when the show must end: a terminating signal
  // arrived or the output is closed.
  bool present(const std::uint8_t* chars, const std::uint16_t* attrs);

  // The next key (escape_key for Esc alone, an arrow key, sequence_key for
  // any other escape sequence, else the byte or code point), or -1 when none is waiting or the
  // show must end. Waits up to 50 ms only when the bytes end inside a
  // possible escape sequence.
  int read_key();

  // A line of ASCII text beside the picture, where the terminal has room
  // (CellEncoder::set_note); it goes out with the next frame. "" takes it
  // away.
  void show_note(std::string_view text) { encoder_.set_note(text); }

  // The title goes out with the next frame, and only when it changed.
  // Control characters are replaced by '?'; at most 63 characters are kept.
  void set_title(const char* title);

  // The message box (message_box_layout.h) on this terminal; returns when
  // Enter, Space or Esc is pressed, or when the show must end. Without a
  // terminal on standard input, writes caption and text to standard error and
  // returns at once. The next frame redraws the whole screen.
  void show_message_box(std::string_view caption, std::string_view text);

  // Whether a stop (SIGTSTP) waits for suspend().
  bool stop_requested() const;
  // Gives the terminal back, stops the process until it is continued, then
  // takes the terminal again, unless a terminating signal came meanwhile
  // (caught_signal() then tells; the terminal stays given back).
  void suspend();

  // The terminating signal received since set-up, or 0.
  int caught_signal() const;
  bool output_closed() const { return output_closed_; }
  // Whether the picture was clipped at any time, and the smallest size seen.
  bool clipped() const { return clipped_; }
  // The columns the whole picture takes with the cell width asked for.
  int picture_columns_needed() const;
  int smallest_columns() const { return smallest_columns_; }
  int smallest_rows() const { return smallest_rows_; }

 private:
  bool write_frame(std::string_view title, std::string_view frame);
  void read_available_input();
  void take_window_size();
  void start_size_record();
  int requested_columns() const;
  void write_escape(std::string_view text);
  // The keyboard modes and the screen of the show; `first` at set-up only,
  // which also asks for the picture's window size.
  void take_terminal(bool first);
  // What set-up changed, put back; `last` also gives the window its size back.
  void give_back_terminal(bool last);
  // Until the process is the terminal's foreground job (or a terminating
  // signal came): stopped as SIGTSTP stops it, again after each continue.
  void wait_for_foreground();

  CellEncoder encoder_;
  bool utf8_;
  bool input_is_terminal_;
  bool restored_ = false;
  bool output_closed_ = false;
  bool request_picture_size_;
  int cell_width_setting_;
  bool clipped_ = false;
  int start_columns_ = 0, start_rows_ = 0;
  int smallest_columns_, smallest_rows_;
  std::string title_;
  std::string restore_text_;
  termios saved_modes_{};
  // The thread's signal mask before SIGTTIN and SIGTTOU were blocked.
  sigset_t mask_before_{};
  bool keyboard_available_ = false;
  bool taken_ = false;

  char pending_title_[64] = {};
  char written_title_[64] = {};

  std::uint8_t input_[512];
  std::size_t input_length_ = 0;
};

}  // namespace vexmorine
