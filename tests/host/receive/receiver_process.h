#pragma once
// The quorvelin executable run as the receiver (--receive) on 127.0.0.1 with a free port, its
// standard error read as it comes; and the two clients the tests send with: curl, and a raw
// socket for requests sent in pieces.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace receive_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ReceiverProcess {
 public:
  // Starts `quorvelin --receive --save-dir <dir> --listen 127.0.0.1:0 <args>` (with --allow-root
  // when the tests run as root, unless `asGiven`) and, unless `asGiven`, waits for the line that
  // names its port.
  ReceiverProcess(const fs::path& saveDir, const std::vector<std::string>& args,
                  bool asGiven = false);
  ReceiverProcess(const ReceiverProcess&) = delete;
  ReceiverProcess& operator=(const ReceiverProcess&) = delete;
  ~ReceiverProcess();  // kills the receiver (by its id) if it still runs

  std::string Url(std::string_view path = "/applications") const;
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  std::string Errors() const;
  // Waits until standard error holds `text`.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = 20s);
  // Exit code, 128 + n after signal n; nullopt at the timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = 20s);

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string errors_;
  bool ended_ = false;
  std::thread reader_;
  std::optional<int> exitCode_;
};

struct HttpAnswer {
  int status = 0;                              // 0: no answer (the connection closed first)
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string Header(const std::string& name) const {  // lower case; empty when absent
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Runs curl with `args` (-s -i are added) and reads the answer it prints.
HttpAnswer Curl(const std::vector<std::string>& args);
// The answer of the file `bytes` posted as the page posts it, named `name`, with curl;
// `extra` goes before the URL (headers, say).
HttpAnswer PostFile(const std::string& url, const std::string& name, std::string_view bytes,
                    const std::vector<std::string>& extra = {});

// A TCP connection to 127.0.0.1:port for requests written in pieces.
class RawClient {
 public:
  explicit RawClient(uint16_t port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  bool Send(std::string_view bytes);
  // Everything until the server closes the connection or `timeout` passes.
  std::string ReadToClose(std::chrono::milliseconds timeout = 20s);
  // What arrives until it holds `text` (or the connection closes, or `timeout` passes).
  std::string ReadUntil(std::string_view text, std::chrono::milliseconds timeout = 20s);

 private:
  int fd_ = -1;
};

// A command run in the background; ended with SIGQUIT (nginx's orderly stop; others die of it)
// and reaped when the object goes.
class Process {
 public:
  explicit Process(const std::vector<std::string>& command);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

 private:
  pid_t pid_ = -1;
};

// A port on 127.0.0.1 that nothing listens on just now.
uint16_t FreePort();

// An nginx configuration for `nginx -p DIR/ -e error.log`: one worker in the foreground, all it
// writes in DIR, and a server on 127.0.0.1:`port` with `location` (a location block) in it.
std::string NginxConfig(uint16_t port, std::string_view location, bool accessLog);

// The whole multipart request the page's fetch sends for `name` and `bytes`.
std::string MultipartRequest(const std::string& name, std::string_view bytes);
// The status of an answer read off the wire; 0 when there is none.
int StatusOf(std::string_view answer);

}  // namespace receive_test
