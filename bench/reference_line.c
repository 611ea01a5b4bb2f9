/* The reference for the start-up and memory figures: the least a program that prints one line
   of text does (C, no C++ runtime), run the same way as the real program. */
#include <unistd.h>

int main(void) {
  static const char line[] = "Hello from the reference\r\n";
  return write(STDOUT_FILENO, line, sizeof line - 1) == (long)(sizeof line - 1) ? 0 : 1;
}
