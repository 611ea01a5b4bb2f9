/*
 * Runs the receiver, curl and background commands as child processes, all started by one spawn
 * helper, and talks to the receiver over HTTP or a raw socket. A thread collects the receiver's
 * standard error under a mutex and signals each change, and the waiting calls sleep on that signal
 * instead of polling. The receiver's port is known only from that text, so the constructor
 * normally waits for it before the URL can be used. Curl's printed output and raw replies both get
 * their status from the same small parser, where 0 stands for no answer.
 */
#include "receiver_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <regex>
#include <stdexcept>

extern char** environ;

namespace receive_test {

namespace {

// A descriptor of -1 leaves the child with the test's own stream. The pipes are close-on-exec, but
// the copies made as 1 and 2 are not, so the child keeps just those two. Standard input is
// /dev/null, so no child can wait for the terminal.
pid_t Spawn(const std::vector<std::string>& command, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  std::vector<char*> argv;
  // The pointers refer into `command`, which outlives the call. The cast is there because the
  // interface takes char* without const.
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so that value goes to strerror and not errno.
  if (failed) throw std::runtime_error("cannot start " + command[0] + ": " + strerror(failed));
  return pid;
}

// Follows the shell's convention, so a child ended by SIGKILL (9) gives 137.
std::optional<int> ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

HttpAnswer ParseAnswer(std::string_view wire) {
  HttpAnswer answer;
  // curl -i prints every answer it read (a 100 Continue first, say): the last one counts.
  for (;;) {
    const size_t end = wire.find("\r\n\r\n");
    // With no complete head at all, this returns the default answer with status 0. After an
    // interim answer with nothing behind it, it returns that interim one.
    if (end == std::string_view::npos) return answer;
    const std::string_view head = wire.substr(0, end);
    // Starts afresh, so headers of an interim answer don't leak into the final one.
    answer = {};
    answer.status = StatusOf(head);
    size_t at = head.find("\r\n");
    while (at != std::string_view::npos) {
      const size_t next = head.find("\r\n", at + 2);
      // On the last line `next` is npos and the length comes out huge; substr cuts it at the end
      // of the head. Starting behind the first line end skips the status line.
      const std::string_view line = head.substr(at + 2, next - at - 2);
      if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 127 can be.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // When a header is repeated, the last value wins.
        answer.headers[name] = std::string(value);
      }
      at = next;
    }
    answer.body = std::string(wire.substr(end + 4));
    // For "100 Continue" followed by "201 Created", the first round sees 100 and drops that head,
    // and the second returns 201 with its body.
    if (answer.status >= 200) return answer;
    wire.remove_prefix(end + 4);
  }
}

}  // namespace

ReceiverProcess::ReceiverProcess(const fs::path& saveDir, const std::vector<std::string>& args,
                                 bool asGiven) {
  // Port 0 lets the system pick a free port, so receivers of tests running side by side don't
  // collide.
  std::vector<std::string> command = {QUORVELIN,        "--receive", "--save-dir",
                                      saveDir.string(), "--listen",  "127.0.0.1:0"};
  if (!asGiven && geteuid() == 0) command.push_back("--allow-root");
  command.insert(command.end(), args.begin(), args.end());
  int pipeFds[2];
  // Close-on-exec keeps the write end out of children started later. One of them holding it would
  // keep the pipe open after the receiver's exit, and its end would not be seen.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = Spawn(command, -1, pipeFds[1]);
  // The test's own write end must be closed too, or read() would never report the end of the
  // output.
  close(pipeFds[1]);
  err_ = pipeFds[0];
  reader_ = std::thread([this] {
    char buffer[4096];
    for (;;) {
      // The blocking read is done without the lock, so Errors() and the waiting calls can get at
      // the text while the receiver is silent.
      const ssize_t n = read(err_, buffer, sizeof buffer);
      std::lock_guard lock(mutex_);
      if (n <= 0) {
        ended_ = true;
        changed_.notify_all();
        return;
      }
      errors_.append(buffer, static_cast<size_t>(n));
      changed_.notify_all();
    }
  });
  if (asGiven) return;
  if (!WaitForText("/applications, saving")) {
    throw std::runtime_error("the receiver did not start: " + Errors());
  }
  std::smatch match;
  const std::string errors = Errors();
  if (std::regex_search(errors, match, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/"))) {
    port_ = static_cast<uint16_t>(std::stoi(match[1]));
  }
}

ReceiverProcess::~ReceiverProcess() {
  // A set exit code means the process was already reaped and its id may belong to another one, so
  // it is not signalled. Otherwise the kill closes the pipe's write end, which lets the reader
  // finish; only after the join may err_ be closed, as the reader uses it.
  if (!exitCode_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (reader_.joinable()) reader_.join();
  close(err_);
}

std::string ReceiverProcess::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void ReceiverProcess::Signal(int signal) const { kill(pid_, signal); }

std::string ReceiverProcess::Errors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

bool ReceiverProcess::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The end of the output also ends the wait, so a receiver that dies early doesn't cost the full
  // timeout. The text is then looked for once more, because an end without it must give false.
  return changed_.wait_for(lock, timeout, [&] {
    return errors_.find(text) != std::string::npos || ended_;
  }) && errors_.find(text) != std::string::npos;
}

std::optional<int> ReceiverProcess::WaitExit(std::chrono::milliseconds timeout) {
  // A process can be reaped only once, so later calls return the stored code.
  if (exitCode_) return exitCode_;
  {
    // Standard error ends when the process does.
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return ended_; })) return std::nullopt;
  }
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
  exitCode_ = ExitCode(status);
  return exitCode_;
}

HttpAnswer Curl(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"curl", "-s", "-i", "--max-time", "20"};
  // The caller's arguments come after the defaults, so a second --max-time replaces the 20
  // seconds.
  command.insert(command.end(), args.begin(), args.end());
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = Spawn(command, pipeFds[1], -1);
  close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  // The output is read to its end before waitpid; in the other order, curl could block on a full
  // pipe and never exit.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return ParseAnswer(out);
}

HttpAnswer PostFile(const std::string& url, const std::string& name, std::string_view bytes,
                    const std::vector<std::string>& extra) {
  // The file through a temporary copy: curl takes a part's bytes from a file.
  char path[] = "/tmp/quorvelin-post-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp");
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    throw std::runtime_error("write");
  }
  close(fd);
  // Without filename=, curl would send the temporary file's name, and the receiver would judge
  // that instead of `name`.
  std::vector<std::string> args = {"-F", "application=@" + std::string(path) +
                                             ";type=application/octet-stream;filename=" + name};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(url);
  HttpAnswer answer = Curl(args);
  unlink(path);
  return answer;
}

RawClient::RawClient(uint16_t port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error(std::string("cannot connect: ") + strerror(errno));
  }
}

RawClient::~RawClient() { close(fd_); }

bool RawClient::Send(std::string_view bytes) {
  // MSG_NOSIGNAL turns a send to a closed connection into a false result; by default SIGPIPE would
  // end the test program. A partly sent buffer counts as false as well.
  return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::string RawClient::ReadToClose(std::chrono::milliseconds timeout) {
  // An empty text switches off the search in ReadUntil, which leaves the close and the timeout as
  // the ways to end.
  return ReadUntil({}, timeout);
}

std::string RawClient::ReadUntil(std::string_view text, std::chrono::milliseconds timeout) {
  std::string in;
  // The end time is fixed once, so a server that sends a little at a time can't stretch the wait.
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return in;
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return in;
    in.append(buffer, static_cast<size_t>(n));
    // The result may run past `text`, as whole chunks are appended.
    if (!text.empty() && in.find(text) != std::string::npos) return in;
  }
}

Process::Process(const std::vector<std::string>& command) : pid_(Spawn(command, -1, -1)) {}

Process::~Process() {
  kill(pid_, SIGQUIT);
  int status = 0;
  waitpid(pid_, &status, 0);
}

uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  // The port stays 0, so bind picks a free one and getsockname reads back which.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error(std::string("no free port: ") + strerror(errno));
  }
  close(fd);
  return ntohs(address.sin_port);
}

std::string NginxConfig(uint16_t port, std::string_view location, bool accessLog) {
  // The relative paths are resolved against the directory given with -p, so runs with different
  // directories don't share files. "daemon off" keeps nginx the direct child, whose id Process
  // signals and waits for.
  return "worker_processes 1;\ndaemon off;\npid nginx.pid;\nerror_log error.log error;\n"
         "events { worker_connections 1024; }\nhttp {\n  access_log " +
         std::string(accessLog ? "access.log" : "off") +
         ";\n  client_body_temp_path body;\n  proxy_temp_path proxy;\n"
         "  fastcgi_temp_path fastcgi;\n  uwsgi_temp_path uwsgi;\n  scgi_temp_path scgi;\n"
         "  keepalive_requests 1000000;\n  server {\n    listen 127.0.0.1:" +
         std::to_string(port) + ";\n" + std::string(location) + "\n  }\n}\n";
}

std::string MultipartRequest(const std::string& name, std::string_view bytes) {
  const std::string boundary = "----quorvelinTestBoundary7MA4YWxk";
  // Inside the body the boundary has two more dashes in front, and the last one two behind.
  // Content-Length is taken from the finished body, so it must be built before the head.
  const std::string body = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"application\"; filename=\"" +
                           name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                           std::string(bytes) + "\r\n--" + boundary + "--\r\n";
  return "POST /applications HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
         "Content-Type: multipart/form-data; boundary=" +
         boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int StatusOf(std::string_view answer) {
  if (answer.substr(0, 5) != "HTTP/") return 0;
  const size_t space = answer.find(' ');
  if (space == std::string_view::npos) return 0;
  // In "HTTP/1.1 201 Created" the first space is at index 8, and the three characters after it
  // give 201. Text that is no number gives 0, the same as no answer.
  return std::atoi(std::string(answer.substr(space + 1, 3)).c_str());
}

}  // namespace receive_test
