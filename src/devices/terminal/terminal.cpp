#include "terminal/terminal.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "process/process_signals.h"
#include "terminal/terminal_restore.h"
#include "terminal_codec/key_reader.h"
#include "terminal_codec/message_box_layout.h"
#include "terminal_codec/terminal_size_notice.h"

namespace vexmorine {
namespace {

// How long the rest of an escape sequence may take to arrive after its ESC.
constexpr int escape_sequence_wait_ms = 50;
// How long restoring waits for a terminal that does not take output.
constexpr int restore_wait_ms = 1000;

void window_size(int& columns, int& rows) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  } else {
    columns = CellEncoder::picture_columns;
    rows = CellEncoder::picture_rows;
  }
}

// Writes all of `text` to a terminal that may be slow or gone: waits at most
// restore_wait_ms for room each time, gives up on errors.
void write_patiently(std::string_view text) {
  while (!text.empty()) {
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    const int ready = poll(&output, 1, restore_wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if ((output.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    const ssize_t written = write(STDOUT_FILENO, text.data(), std::min<std::size_t>(text.size(), 256));
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Whether this process's group owns the terminal: the shell gives it to
// the foreground job. Taken as yes when there is no terminal to ask.
bool in_foreground() {
  const pid_t owner = tcgetpgrp(STDOUT_FILENO);
  return owner < 0 || owner == getpgrp();
}

// The signals by which the terminal stops a background process that reads
// it (SIGTTIN) or writes to it or changes its modes (SIGTTOU).
sigset_t terminal_stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTTIN);
  sigaddset(&signals, SIGTTOU);
  return signals;
}

void add_text(char* buffer, std::size_t& length, std::size_t capacity, std::string_view text) {
  const std::size_t count = std::min(text.size(), capacity - length);
  std::memcpy(buffer + length, text.data(), count);
  length += count;
}

}  // namespace

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }
bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

Terminal::Terminal(const TerminalSetup& setup)
    : encoder_(setup.colour_path, setup.utf8),
      utf8_(setup.utf8),
      input_is_terminal_(input_is_terminal()),
      request_picture_size_(setup.request_picture_size),
      cell_width_setting_(setup.cell_width),
      title_(setup.title) {
  window_size(start_columns_, start_rows_);
  encoder_.set_cell_width(choose_cell_width(cell_width_setting_, start_columns_, start_rows_));
  encoder_.resize(start_columns_, start_rows_);
  // The whole window is the show: no frame of the terminal's own colour
  // around a black picture.
  encoder_.set_black_margin(true);
  start_size_record();

  // What any way out must send, from the handlers too: end of a half-written
  // frame, default colours, wrap, cursor, main screen, the title.
  restore_text_ = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
  if (!title_.empty()) restore_text_ += "\x1b[23;0t";

  keyboard_available_ = input_is_terminal_ && tcgetattr(STDIN_FILENO, &saved_modes_) == 0;
  install_signal_handlers(SignalAnswer::end_orderly);
  // The terminal never stops the show by itself: the show stops only where
  // it gives the terminal back first (suspend), and takes it only in the
  // foreground. Under a script, the shell takes the terminal as soon as the
  // script stops (Ctrl-Z), before the show has seen the stop: a read or a
  // frame meanwhile must not stop the show half-way, nor the give-back.
  const sigset_t stop_signals = terminal_stop_signals();
  pthread_sigmask(SIG_BLOCK, &stop_signals, &mask_before_);
  wait_for_foreground();
  take_terminal(true);
}

Terminal::~Terminal() { restore(); }

int Terminal::caught_signal() const { return caught_terminating_signal(); }

bool Terminal::stop_requested() const { return stop_request_waiting(); }

void Terminal::write_escape(std::string_view text) { write_frame({}, text); }

// Only in the foreground (wait_for_foreground): the keyboard, then the
// screen.
void Terminal::take_terminal(bool first) {
  if (keyboard_available_) {
    arm_keyboard_restore(saved_modes_);
    termios raw = saved_modes_;
    // Bytes as typed, no echo, no flow control (Ctrl-S would freeze the
    // output), no output processing. Ctrl-C keeps raising SIGINT and Ctrl-Z
    // SIGTSTP.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // TCSANOW keeps keys typed during start-up: they are read by the first
    // frames.
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }

  std::string start;
  if (!title_.empty()) {
    // Taken again, the window shows the title it showed when given back.
    start += "\x1b[22;0t\x1b]0;";
    start += first || written_title_[0] == '\0' ? std::string_view(title_) : std::string_view(written_title_);
    start += '\a';
  }
  if (first && request_picture_size_) {
    start += "\x1b[8;" + std::to_string(rows_needed) + ';' + std::to_string(requested_columns()) + 't';
  }
  start += "\x1b[?1049h\x1b[?25l\x1b[?7l";
  arm_screen_restore(restore_text_);
  taken_ = true;
  write_escape(start);
}

void Terminal::give_back_terminal(bool last) {
  if (!taken_) return;
  taken_ = false;
  std::string restore_text(screen_restore_bytes());
  if (last && request_picture_size_) {
    int columns = 0, rows = 0;
    window_size(columns, rows);
    if (columns == requested_columns() && rows == rows_needed && (start_columns_ != columns || start_rows_ != rows)) {
      restore_text += "\x1b[8;" + std::to_string(start_rows_) + ';' + std::to_string(start_columns_) + 't';
    }
  }
  if (!output_closed_) write_patiently(restore_text);
  disarm_screen_restore();
  restore_keyboard();
}

void Terminal::restore() {
  if (restored_) return;
  restored_ = true;
  give_back_terminal(true);
  remove_signal_handlers();
  pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

void Terminal::wait_for_foreground() {
  // In a process group that nothing can continue (orphaned), stopping does
  // nothing: the show waits awake.
  while (caught_terminating_signal() == 0 && !in_foreground()) {
    stop_this_process();
    if (!in_foreground()) poll(nullptr, 0, 50);
  }
}

void Terminal::suspend() {
  take_stop_request();
  if (restored_) return;
  give_back_terminal(false);
  stop_this_process();
  // Continued in the background (bg), the show stops again and waits to be
  // the foreground job: only then does it take the terminal.
  wait_for_foreground();
  // A terminating signal while stopped (a shell's kill sends SIGCONT after
  // it) ends the show with the terminal as it was given back.
  if (caught_terminating_signal() != 0) return;
  take_terminal(false);
  take_window_size();
  encoder_.invalidate();
}

int Terminal::picture_columns_needed() const { return columns_needed(cell_width_setting_); }

// The window asked for at set-up: room for square cells unless the cell
// width is 1.
int Terminal::requested_columns() const { return columns_needed(cell_width_setting_ == 1 ? 1 : 2); }

void Terminal::take_window_size() {
  take_window_change();
  int columns = 0, rows = 0;
  window_size(columns, rows);
  smallest_columns_ = std::min(smallest_columns_, columns);
  smallest_rows_ = std::min(smallest_rows_, rows);
  encoder_.set_cell_width(choose_cell_width(cell_width_setting_, columns, rows));
  encoder_.resize(columns, rows);
  clipped_ = clipped_ || columns < picture_columns_needed() || rows < rows_needed;
}

void Terminal::start_size_record() {
  int columns = 0, rows = 0;
  window_size(columns, rows);
  smallest_columns_ = columns;
  smallest_rows_ = rows;
  clipped_ = columns < picture_columns_needed() || rows < rows_needed;
}

Terminal::SizeWait Terminal::wait_for_room() {
  if (!input_is_terminal_) return SizeWait::fits;
  SizeWait outcome = SizeWait::ended;
  bool shown = false;
  bool look = true;
  while (caught_terminating_signal() == 0 && !output_closed_) {
    if (stop_requested()) {
      suspend();
      look = true;
      continue;
    }
    if (take_window_change() || look) {
      look = false;
      int columns = 0, rows = 0;
      window_size(columns, rows);
      if (columns >= picture_columns_needed() && rows >= rows_needed) {
        outcome = SizeWait::fits;
        break;
      }
      write_escape(compose_size_notice(cell_width_setting_, columns, rows, utf8_));
      shown = true;
    }
    // A resize interrupts the wait; the timeout is a second look in case a
    // resize came between the size reading and the poll.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, 250);
    if (ready == 0) look = true;
    if (ready <= 0) continue;
    const std::size_t before = input_length_;
    read_available_input();
    if (input_length_ == before && input_length_ < sizeof input_) break;  // input closed
    int key = 0;
    while (outcome == SizeWait::ended && (key = read_key()) != -1) {
      if (key == '\r' || key == '\n') outcome = SizeWait::start_anyway;
      if (key == escape_key) outcome = SizeWait::quit;
    }
    if (outcome != SizeWait::ended) break;
  }
  if (shown) write_escape("\x1b[0m\x1b[H\x1b[2J");
  take_window_size();
  encoder_.invalidate();
  start_size_record();
  return outcome;
}

bool Terminal::present(const std::uint8_t* chars, const std::uint16_t* attrs) {
  if (caught_terminating_signal() != 0 || output_closed_) return false;
  if (window_change_waiting()) take_window_size();

  char title_sequence[sizeof pending_title_ + 8];
  std::size_t title_length = 0;
  if (std::strcmp(pending_title_, written_title_) != 0) {
    add_text(title_sequence, title_length, sizeof title_sequence, "\x1b]0;");
    add_text(title_sequence, title_length, sizeof title_sequence, pending_title_);
    add_text(title_sequence, title_length, sizeof title_sequence, "\a");
    std::memcpy(written_title_, pending_title_, sizeof written_title_);
  }
  return write_frame({title_sequence, title_length}, encoder_.encode(chars, attrs));
}

// One writev of both parts; loops on short writes and interruptions. false
// when a terminating signal arrived or the output is closed.
bool Terminal::write_frame(std::string_view title, std::string_view frame) {
  iovec parts[2] = {{const_cast<char*>(title.data()), title.size()}, {const_cast<char*>(frame.data()), frame.size()}};
  iovec* next = parts;
  int count = 2;
  while (count > 0 && next->iov_len == 0) {
    ++next;
    --count;
  }
  while (count > 0) {
    if (caught_terminating_signal() != 0) return false;
    const ssize_t written = writev(STDOUT_FILENO, next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Someone made the terminal non-blocking: wait for room.
        pollfd output{STDOUT_FILENO, POLLOUT, 0};
        poll(&output, 1, -1);
        continue;
      }
      output_closed_ = true;  // EIO, EPIPE: the terminal is gone
      return false;
    }
    auto remaining = static_cast<std::size_t>(written);
    while (count > 0 && remaining >= next->iov_len) {
      remaining -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + remaining;
      next->iov_len -= remaining;
    }
  }
  return caught_terminating_signal() == 0;
}

void Terminal::read_available_input() {
  if (!input_is_terminal_) return;
  while (input_length_ < sizeof input_) {
    const ssize_t count = read(STDIN_FILENO, input_ + input_length_, sizeof input_ - input_length_);
    if (count <= 0) return;
    input_length_ += static_cast<std::size_t>(count);
  }
}

int Terminal::read_key() {
  if (caught_terminating_signal() != 0 || !input_is_terminal_) return -1;
  read_available_input();
  ScannedKey key = scan_key(input_, input_length_, true);
  if (key.length == 0 && input_length_ > 0) {
    // The bytes stop inside what may be an escape sequence: give the rest a
    // moment to arrive, then decide on what is there.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, escape_sequence_wait_ms);
    read_available_input();
    key = scan_key(input_, input_length_, false);
  }
  if (key.length == 0) return -1;
  const auto taken = static_cast<std::size_t>(key.length);
  std::memmove(input_, input_ + taken, input_length_ - taken);
  input_length_ -= taken;
  return key.key;
}

void Terminal::set_title(const char* title) {
  std::size_t length = 0;
  for (; title[length] != '\0' && length + 1 < sizeof pending_title_; ++length) {
    const auto c = static_cast<unsigned char>(title[length]);
    pending_title_[length] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  pending_title_[length] = '\0';
}

void Terminal::show_message_box(std::string_view caption, std::string_view text) {
  if (!input_is_terminal_) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    return;
  }
  bool draw = true;
  while (caught_terminating_signal() == 0 && !output_closed_) {
    if (stop_requested()) {
      suspend();
      draw = true;
      continue;
    }
    if (take_window_change() || draw) {
      int columns = 0, rows = 0;
      window_size(columns, rows);
      write_escape("\x1b[0m\x1b[H\x1b[2J" + compose_message_box(caption, text, columns, rows, utf8_));
      draw = false;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, -1) <= 0) continue;  // interrupted: look at the signals
    const std::size_t before = input_length_;
    read_available_input();
    if (input_length_ == before && input_length_ < sizeof input_) break;  // input closed
    int key = 0;
    bool close = false;
    while ((key = read_key()) != -1) {
      close = close || key == '\r' || key == '\n' || key == ' ' || key == escape_key;
    }
    if (close) break;
  }
  write_escape("\x1b[0m\x1b[H\x1b[2J");
  encoder_.invalidate();
}

}  // namespace vexmorine
