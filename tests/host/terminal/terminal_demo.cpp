// A small program run through the terminal front end, for the end-to-end tests in a pty and the
// benchmarks: a console line and a key read before the mode set, then a screen that shows the
// last key and a counter, and an exit picture. Keys on the screen: Esc ends (exit 0), "c" crashes
// (SIGSEGV), "x" throws, "b" makes a cell blink.
//   terminal_demo [--mouse] [--charset cp437] [--colours MODE] [--idle]
// --mouse: mouse reporting on (the front end's default is off).
// --idle: straight to the screen and then only a polling key wait, as the main menu's.

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "host/terminal/terminal_host.h"

namespace {

void Put(pc::Machine& m, int column, int row, std::string_view text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    const pc::Linear at = pc::kColourText + static_cast<pc::Linear>(row * 160 + column * 2) +
                          static_cast<pc::Linear>(i) * 2;
    m.Mem().Write8(at, static_cast<uint8_t>(text[i]));
    m.Mem().Write8(at + 1, attribute);
  }
}

int Demo(pc::Machine& m, bool idle) {
  auto& con = m.Con();
  if (!idle) {
    con.WriteLine();
    con.WriteLine("Terminal demo");
    con.Write("Press a key... ");
    if (con.ReadKey() == 0) con.ReadKey();
    con.WriteChar('\r');
  }
  con.TextMode(3);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const bool border = row == 0 || row == 24 || column == 0 || column == 79;
      Put(m, column, row, border ? "\xB1" : " ", border ? 0x19 : 0x17);
    }
  }
  Put(m, 30, 2, " Quorvelin terminal ", 0x4E);
  Put(m, 4, 5, "Last key:", 0x1F);
  con.GotoXY(5, 12);
  if (idle) {
    Put(m, 4, 7, "Idle", 0x1A);
    while (!con.KeyPressed()) {
    }
    con.ReadKey();
    return 0;
  }
  for (int count = 0;; ++count) {
    pc::Registers r;
    r.AX = 0;
    m.Interrupt(0x16, r);
    char text[32];
    snprintf(text, sizeof text, "%04X  keys %d", r.AX, count + 1);
    Put(m, 14, 5, text, 0x1E);
    const auto ascii = static_cast<uint8_t>(r.AX & 0xFF);
    if (ascii == 27) break;
    if (ascii == 'c') raise(SIGSEGV);
    if (ascii == 'x') throw std::runtime_error("demo failure");
    if (ascii == 'b') Put(m, 4, 9, "Blinking", 0x8C);
  }
  // The exit picture: three rows, the cursor two rows below them.
  con.TextMode(3);
  Put(m, 0, 0, "Goodbye from the demo", 0x0E);
  Put(m, 0, 2, "Third row", 0x1F);
  con.GotoXY(1, 5);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  host::terminal::TerminalOptions options;
  bool idle = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mouse") {
      options.mouse = true;
    } else if (a == "--charset" && i + 1 < argc) {
      options.charset = std::strcmp(argv[++i], "cp437") == 0 ? host::terminal::Charset::Cp437
                                                             : host::terminal::Charset::Utf8;
    } else if (a == "--colours" && i + 1 < argc) {
      options.colours = host::terminal::ParseColourMode(argv[++i]);
    } else if (a == "--idle") {
      idle = true;
    }
  }
  try {
    return host::terminal::RunInTerminal(options, [idle](pc::Machine& m) { return Demo(m, idle); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terminal_demo: %s\n", e.what());
    return 3;
  }
}
