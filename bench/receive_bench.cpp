// The receiver (quorvelin --receive) under load, on this machine as it is:
//  - 200 senders of the same name at once: exactly 100 saved (.APP to .A99), 100 refused with 507,
//    no partial or temporary file left, all within a bound;
//  - 100 slow connections sending a byte a second while a normal sender saves (target: within
//    1 s), and when the receiver cuts the slow ones;
//  - saves per second with the receiver on one core, every file and the directory fsynced, beside
//    nginx on the same core answering the same POST with an empty 201.
// Prints a Markdown table; exits 1 when a target is missed.
//   receive_bench --quorvelin=PATH --golden=FILE [--seconds=3]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/receive/receiver_process.h"
#include "tests/support/temp_directory.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using receive_test::MultipartRequest;
using receive_test::ReceiverProcess;
using receive_test::StatusOf;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int Connect(uint16_t port, bool nonBlocking) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// Each request on a connection of its own, all sent at once; the status of each (0: no answer).
std::vector<int> SendAtOnce(uint16_t port, const std::vector<std::string>& requests,
                            std::chrono::seconds bound) {
  struct Conn {
    int fd = -1;
    size_t sent = 0;
    std::string in;
    bool done = false;
  };
  std::vector<Conn> conns;
  for (size_t i = 0; i < requests.size(); ++i) {
    Conn c;
    c.fd = Connect(port, true);
    conns.push_back(std::move(c));
  }
  const auto end = Clock::now() + bound;
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<size_t> which;
    for (size_t i = 0; i < conns.size(); ++i) {
      if (conns[i].done || conns[i].fd < 0) continue;
      const short events = conns[i].sent < requests[i].size() ? POLLOUT : POLLIN;
      fds.push_back({conns[i].fd, events, 0});
      which.push_back(i);
    }
    if (fds.empty() || Clock::now() >= end) break;
    if (poll(fds.data(), fds.size(), 100) < 0) break;
    for (size_t k = 0; k < fds.size(); ++k) {
      Conn& c = conns[which[k]];
      const std::string& request = requests[which[k]];
      if (fds[k].revents & POLLOUT) {
        const ssize_t n =
            send(c.fd, request.data() + c.sent, request.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) c.sent += static_cast<size_t>(n);
        if (n < 0 && errno != EAGAIN) c.done = true;
      } else if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
          c.in.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EAGAIN) {
          c.done = true;
        }
      }
    }
  }
  std::vector<int> statuses;
  for (Conn& c : conns) {
    statuses.push_back(StatusOf(c.in));
    if (c.fd >= 0) close(c.fd);
  }
  return statuses;
}

// A keep-alive HTTP/1.1 client that sends one request at a time and reads the whole answer.
class KeepAlive {
 public:
  explicit KeepAlive(uint16_t port) : port_(port), fd_(Connect(port, false)) {}
  ~KeepAlive() { close(fd_); }
  // The answer's status; 0 when none came.
  int Exchange(const std::string& request) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
        if (const int status = ReadAnswer()) return status;
      }
      close(fd_);  // the server ended the connection: once more on a new one
      fd_ = Connect(port_, false);
      in_.clear();
    }
    return 0;
  }

 private:
  int ReadAnswer() {
    for (;;) {
      const size_t headEnd = in_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        size_t length = 0;
        const size_t at = in_.find("Content-Length: ");
        if (at != std::string::npos && at < headEnd) length = std::stoul(in_.substr(at + 16));
        if (in_.size() >= headEnd + 4 + length) {
          const int status = StatusOf(in_);
          in_.erase(0, headEnd + 4 + length);
          return status;
        }
      }
      char buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return 0;
      in_.append(buffer, static_cast<size_t>(n));
    }
  }
  uint16_t port_;
  int fd_;
  std::string in_;
};

std::string KeepAliveRequest(std::string request) {
  const std::string close = "Connection: close\r\n";
  request.replace(request.find(close), close.size(), "Connection: keep-alive\r\n");
  return request;
}

// Abbreviation number n: AA..ZZ, then AAA..ZZZ.
std::string Abbreviation(unsigned n) {
  std::string a;
  if (n < 26 * 26) return {char('A' + n / 26), char('A' + n % 26)};
  n -= 26 * 26;
  a = {char('A' + n / 676), char('A' + n / 26 % 26), char('A' + n % 26)};
  return a;
}
constexpr unsigned kNames = 26 * 26 + 26 * 26 * 26;

// Requests answered with 201 per second by `clients` keep-alive connections for `seconds`.
double AnswersPerSecond(uint16_t port, int clients, double seconds,
                        const std::function<std::string(unsigned)>& request) {
  std::atomic<unsigned> next = 0, created = 0, other = 0;
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t) {
    threads.emplace_back([&] {
      KeepAlive client(port);
      while (Clock::now() < end) {
        const unsigned n = next++;
        if (n >= kNames) return;
        (client.Exchange(request(n)) == 201 ? created : other)++;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const double elapsed = Seconds(Clock::now() - start);
  if (other > 0) std::fprintf(stderr, "receive_bench: %u answers were not 201\n", other.load());
  return created / elapsed;
}

// Every thread of process `pid` on CPU `cpu` alone.
void PinAll(pid_t pid, int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(static_cast<size_t>(cpu), &one);  // cpu: 0..CPU_SETSIZE-1
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    sched_setaffinity(std::stoi(task.path().filename().string()), sizeof one, &one);
  }
}

// Runs `body` with this process (and what it starts meanwhile) on CPU `cpu` alone.
template <typename F>
auto OnCpu(int cpu, F body) {
  cpu_set_t saved, one;
  sched_getaffinity(0, sizeof saved, &saved);
  CPU_ZERO(&one);
  CPU_SET(static_cast<size_t>(cpu), &one);  // cpu: 0..CPU_SETSIZE-1
  sched_setaffinity(0, sizeof one, &one);
  auto result = body();
  sched_setaffinity(0, sizeof saved, &saved);
  return result;
}

// nginx with a configuration of its own in `dir`, answering POST /applications with an empty
// 201 on `port` (and logging each request, as the receiver does); stopped when the object goes.
class Nginx {
 public:
  Nginx(const fs::path& dir, uint16_t port) {
    test_support::WriteFile(
        dir / "nginx.conf",
        receive_test::NginxConfig(port, "    location = /applications { return 201; }", true));
    process_ = std::make_unique<receive_test::Process>(std::vector<std::string>{
        "nginx", "-p", dir.string() + "/", "-c", (dir / "nginx.conf").string(), "-e", "error.log"});
    // Ready once it answers.
    for (int i = 0; i < 500; ++i) {
      if (const int fd = Connect(port, false); fd >= 0) {
        close(fd);
        ok_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  bool Ok() const { return ok_; }

 private:
  std::unique_ptr<receive_test::Process> process_;
  bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string golden;
  double seconds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--golden=", 0) == 0) golden = arg.substr(9);
    if (arg.rfind("--seconds=", 0) == 0) seconds = std::stod(arg.substr(10));
  }
  const std::optional<std::string> bytes = test_support::ReadFile(golden);
  if (!bytes) {
    std::fprintf(stderr, "receive_bench: no --golden=FILE (an application file) to send\n");
    return 2;
  }
  const std::string name = fs::path(golden).filename().string();
  const std::string suffix = name.substr(name.find('-'));
  bool ok = true;
  std::vector<std::string> rows;
  char row[512];

  {
    // 200 senders of one name at once.
    test_support::TempDirectory dir("receive-bench");
    ReceiverProcess receiver(dir, {"--saves-per-hour", "0"});
    const std::vector<std::string> requests(200, MultipartRequest(name, *bytes));
    const auto start = Clock::now();
    const std::vector<int> statuses =
        SendAtOnce(receiver.Port(), requests, std::chrono::seconds(30));
    const double took = Seconds(Clock::now() - start);
    std::map<int, int> count;
    for (int s : statuses) ++count[s];
    const std::vector<std::string> files = dir.Files();
    int identical = 0, temporary = 0;
    for (const std::string& f : files) {
      if (dir.File(f) == *bytes) ++identical;
      if (f.find('$') != std::string::npos) ++temporary;
    }
    const bool right = count[201] == 100 && count[507] == 100 && files.size() == 100 &&
                       identical == 100 && temporary == 0 && dir.File(name) &&
                       dir.File(name.substr(0, name.size() - 2) + "99");
    ok = ok && right;
    std::snprintf(row, sizeof row,
                  "| 200 senders of %s at once | %d saved (201), %d refused (507), %d other; %zu "
                  "files, %d byte-identical, %d temporary | exactly 100 + 100, nothing else | %s "
                  "(%.2f s for all) |",
                  name.c_str(), count[201], count[507],
                  static_cast<int>(statuses.size()) - count[201] - count[507], files.size(),
                  identical, temporary, right ? "met" : "MISSED", took);
    rows.push_back(row);
  }

  {
    // 100 slow connections, a byte a second each, while a normal sender saves.
    test_support::TempDirectory dir("receive-bench");
    ReceiverProcess receiver(dir, {"--saves-per-hour", "0"});
    const std::string head = "POST /applications HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) slow.push_back(Connect(receiver.Port(), false));
    std::atomic<bool> stop = false;
    std::vector<double> cutAfter(slow.size(), -1);
    const auto slowStart = Clock::now();
    std::thread trickle([&] {
      for (size_t tick = 0; !stop; ++tick) {
        for (size_t i = 0; i < slow.size(); ++i) {
          if (cutAfter[i] >= 0) continue;
          const char c = tick < head.size() ? head[tick] : 'x';
          pollfd p{slow[i], POLLIN, 0};
          if (poll(&p, 1, 0) > 0 || send(slow[i], &c, 1, MSG_NOSIGNAL) != 1) {
            cutAfter[i] = Seconds(Clock::now() - slowStart);
          }
        }
        if (std::all_of(cutAfter.begin(), cutAfter.end(), [](double t) { return t >= 0; })) {
          return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the slow senders' pace
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // all of them started
    double worst = 0;
    int saved = 0;
    for (unsigned n = 0; n < 5; ++n) {
      const auto start = Clock::now();
      receive_test::RawClient client(receiver.Port());
      client.Send(MultipartRequest(Abbreviation(n) + suffix, *bytes));
      if (StatusOf(client.ReadToClose()) == 201) ++saved;
      worst = std::max(worst, Seconds(Clock::now() - start));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    trickle.join();
    stop = true;
    for (int fd : slow) close(fd);
    std::sort(cutAfter.begin(), cutAfter.end());
    const bool right = saved == 5 && worst < 1.0;
    ok = ok && right;
    std::snprintf(row, sizeof row,
                  "| a normal sender beside 100 slow ones (a byte a second) | slowest of 5 saves "
                  "%.1f ms; the slow ones cut after %.1f-%.1f s (--read-timeout 10) | within 1 s "
                  "| %s |",
                  worst * 1000, cutAfter.front(), cutAfter.back(), right ? "met" : "MISSED");
    rows.push_back(row);
  }

  {
    // Saves per second, the receiver on one core; nginx on the same core beside it.
    const int cpu = static_cast<int>(std::thread::hardware_concurrency()) - 1;
    test_support::TempDirectory dir("receive-bench");
    test_support::TempDirectory nginxDir("receive-bench-nginx");
    ReceiverProcess receiver(dir, {"--saves-per-hour", "0"});
    receive_test::RawClient warmUp(receiver.Port());
    warmUp.Send(MultipartRequest("ZZZ" + suffix, *bytes));  // not one of the names below
    warmUp.ReadToClose();
    PinAll(receiver.Pid(), cpu);  // its threads all exist by now
    const uint16_t nginxPort = receive_test::FreePort();
    auto nginx = OnCpu(cpu, [&] { return std::make_unique<Nginx>(nginxDir.Path(), nginxPort); });
    constexpr int kClients = 4;
    const auto request = [&](unsigned n) {
      return KeepAliveRequest(MultipartRequest(Abbreviation(n) + suffix, *bytes));
    };
    const double ours = AnswersPerSecond(receiver.Port(), kClients, seconds, request);
    const size_t files = dir.Files().size() - 1;  // without the warm-up's
    const double theirs = nginx->Ok() ? AnswersPerSecond(nginxPort, kClients, seconds, request) : 0;
    std::snprintf(row, sizeof row,
                  "| saves per second on one core, every file and the directory fsynced, %d "
                  "keep-alive senders | %.0f /s (%zu files in %.0f s) | nginx on the same core, "
                  "`return 201;` with its access log: %s | %.3f |",
                  kClients, ours, files, seconds,
                  nginx->Ok() ? (std::to_string(static_cast<long>(theirs)) + " /s").c_str()
                              : "n/a (nginx did not start)",
                  theirs > 0 ? ours / theirs : 0.0);
    rows.push_back(row);
  }
  std::printf(
      "| Receiver | Measured | Target or reference | Result |\n| --- | --- | --- | --- |\n");
  for (const std::string& r : rows) std::printf("%s\n", r.c_str());
  return ok ? 0 : 1;
}
