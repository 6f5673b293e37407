#pragma once
// A short escape sequence composed on the stack, for the frame encoder and
// its cursor motions: at most 48 bytes, no allocation. Pure.
#include <cstring>

namespace vexmorine {

struct Sequence {
  char text[48];
  int length = 0;

  void add(char c) { text[length++] = c; }
  void add(const char* s) {
    while (*s != '\0') add(*s++);
  }
  void add_number(int value) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count > 0) add(digits[--count]);
  }
  // CSI n final, leaving out a count of 1, which is every command's default.
  void add_csi(int count, char final) {
    add("\x1b[");
    if (count != 1) add_number(count);
    add(final);
  }
  void add(const Sequence& other) {
    std::memcpy(text + length, other.text, static_cast<std::size_t>(other.length));
    length += other.length;
  }
};

}  // namespace vexmorine
