#include "host/window/window_signals.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace host::window {

namespace {

constexpr int kTerminating[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t TerminatingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kTerminating) sigaddset(&set, s);
  return set;
}

}  // namespace

uint32_t WindowSignals::EventType() {
  // SDL hands out user event numbers process-wide; one is enough for every window.
  static const uint32_t type = SDL_RegisterEvents(1);
  return type;
}

WindowSignals::WindowSignals() {
  // SDL's handlers would post SDL_QUIT, which reads as the user closing the window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const sigset_t set = TerminatingSet();
  if (pthread_sigmask(SIG_BLOCK, &set, &previousMask_) != 0) {
    throw std::runtime_error("cannot block the terminating signals");
  }
  signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (signalFd_ < 0 || stopFd_ < 0) {
    const std::string why = std::strerror(errno);
    if (signalFd_ >= 0) close(signalFd_);
    if (stopFd_ >= 0) close(stopFd_);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    throw std::runtime_error("cannot watch the terminating signals: " + why);
  }
  EventType();
  watcher_ = std::thread([this] { Watch(); });
}

WindowSignals::~WindowSignals() {
  const uint64_t one = 1;
  while (write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  watcher_.join();
  close(signalFd_);
  close(stopFd_);
  // A signal that came after the run ended is still pending; unblocking delivers it with its
  // usual action, so it is not lost.
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void WindowSignals::Watch() {
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    signalfd_siginfo info{};
    if (read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    int none = 0;
    received_.compare_exchange_strong(none, static_cast<int>(info.ssi_signo),
                                      std::memory_order_acq_rel);
    // Only wakes the wait: before SDL's event queue runs the push fails, and the window still
    // sees Received() at its next wait.
    SDL_Event event{};
    event.type = EventType();
    SDL_PushEvent(&event);
  }
}

}  // namespace host::window
