#pragma once
// An X server of our own for one test (Xvfb on a free display), stopped by its process id at the
// end, for the tests that run the real program in its window.

#include <sys/types.h>

#include <string>

namespace cli_test {

class Xvfb {
 public:
  Xvfb();  // Display() stays empty when Xvfb or xdotool is missing or the server did not start
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace cli_test
