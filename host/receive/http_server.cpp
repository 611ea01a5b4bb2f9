/*
 * Runs an HTTP server on one libmicrohttpd thread while the calling thread waits for stop signals
 * and enforces deadlines. Serve blocks the signals, opens the socket and calls Server::Run. For a
 * request, Access first calls Begin, which creates an Exchange and may answer from the head alone;
 * later calls feed the body through Part, and the last passes it to the Receiver. Completed logs
 * and frees the Exchange. The two threads share the log, the in-flight count and the watched
 * connections under one mutex. Stopping closes the listening socket, waits for open requests, then
 * ends the daemon.
 */
#include "host/receive/http_server.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/receive/receiver.h"

namespace host::receive {

namespace {

using Clock = std::chrono::steady_clock;

// At most this much of a name or path from outside reaches the log, printable ASCII only.
std::string Printable(std::string_view text, size_t limit = 60) {
  std::string out;
  for (char c : text.substr(0, limit)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (text.size() > limit) out += "...";
  return out;
}

std::string NumericAddress(const sockaddr* address) {
  if (!address) return "-";
  char host[NI_MAXHOST] = "-";
  // getnameinfo needs the length that belongs to the family; NI_NUMERICHOST keeps it from asking
  // DNS, which would hold up the polling thread.
  const socklen_t size =
      address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  getnameinfo(address, size, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
  return host;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i) {
    // Only `text` is lowered, so `start` must be given in lower case: "Multipart/Form-Data;
    // boundary=x" matches "multipart/form-data".
    if (std::tolower(static_cast<unsigned char>(text[i])) != start[i]) return false;
  }
  return true;
}

// One request, from its head to its answer.
struct Exchange {
  RequestHead head;
  std::string address;
  Body body;
  uint64_t received = 0;
  MHD_PostProcessor* reader = nullptr;
  unsigned status = 0;  // 0 until answered
  std::string note;
  ~Exchange() {
    if (reader) MHD_destroy_post_processor(reader);
  }
};

// A connection the deadline watches: its socket and when its current request began.
struct Watched {
  int fd = -1;
  std::string peer;
  // Set at connect and again as each request completes, so idle time between requests counts
  // towards the deadline.
  Clock::time_point since;
  bool cut = false;
};

class Server {
 public:
  Server(const ReceiveOptions& options, Receiver& receiver, std::ostream& log)
      : options_(options), receiver_(receiver), log_(log), started_(Clock::now()) {}

  int Run(int listenFd, sigset_t stopSignals);

 private:
  static MHD_Result Access(void* self, MHD_Connection* connection, const char* url,
                           const char* method, const char* version, const char* upload,
                           size_t* uploadSize, void** context);
  static void Completed(void* self, MHD_Connection* connection, void** context,
                        MHD_RequestTerminationCode code);
  static void Notify(void* self, MHD_Connection* connection, void** context,
                     MHD_ConnectionNotificationCode code);
  static MHD_Result Part(void* exchange, MHD_ValueKind kind, const char* key, const char* filename,
                         const char* contentType, const char* encoding, const char* data,
                         uint64_t offset, size_t size);
  static void Logger(void* self, const char* format, va_list args);

  MHD_Result Begin(MHD_Connection* connection, const char* url, const char* method, void** context);
  MHD_Result Queue(MHD_Connection* connection, Exchange& exchange, const Response& response);
  void Log(const std::string& line);
  // Shuts the socket of every connection whose request has taken longer than the deadline; the
  // server then sees it end and closes it.
  void CutLate();

  const ReceiveOptions& options_;
  Receiver& receiver_;
  std::ostream& log_;
  Clock::time_point started_;
  std::mutex mutex_;  // the members below: the server's thread and the main one
  std::condition_variable idle_;
  unsigned inFlight_ = 0;
  std::map<MHD_Connection*, Watched> watched_;
};

void Server::Log(const std::string& line) {
  // The mutex is not recursive, so a caller must not hold it: Completed logs before locking, and
  // CutLate writes to log_ directly.
  std::lock_guard lock(mutex_);
  log_ << UtcNow() << ' ' << line << std::endl;
}

void Server::Logger(void* self, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  static_cast<Server*>(self)->Log("- http: " + line);
}

MHD_Result Server::Queue(MHD_Connection* connection, Exchange& exchange, const Response& response) {
  // A non-zero status marks the exchange as answered: Access then discards further body data and
  // Completed logs this status.
  exchange.status = response.status;
  exchange.note = response.note;
  // The response belongs to the caller and may be gone before it is sent, so MHD must copy the
  // body; the const_cast only satisfies the C signature.
  MHD_Response* answer = MHD_create_response_from_buffer(
      response.body.size(), const_cast<char*>(response.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!answer) return MHD_NO;
  if (!response.body.empty()) {
    MHD_add_response_header(answer, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
  }
  for (const auto& [name, value] : response.headers) {
    MHD_add_response_header(answer, name.c_str(), value.c_str());
  }
  const MHD_Result queued = MHD_queue_response(connection, response.status, answer);
  // This drops only the creator's reference; a queued response lives on until MHD has sent it.
  MHD_destroy_response(answer);
  return queued;
}

MHD_Result Server::Begin(MHD_Connection* connection, const char* url, const char* method,
                         void** context) {
  auto exchange = std::make_unique<Exchange>();
  exchange->head.method = method;
  exchange->head.path = url;
  if (const char* origin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Origin")) {
    exchange->head.origin = origin;
  }
  if (const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                       MHD_HTTP_HEADER_CONTENT_LENGTH)) {
    // strtoull yields 0 when there are no digits and the largest value on overflow, so a huge
    // length cannot wrap round to a small one.
    exchange->head.contentLength = std::strtoull(length, nullptr, 10);
  }
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  const char* forwarded =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Forwarded-For");
  exchange->address = SenderAddress(
      NumericAddress(info ? info->client_addr : nullptr),
      forwarded ? std::optional<std::string_view>(forwarded) : std::nullopt, options_.trustProxy);
  // From here the context pointer owns the exchange until Completed takes it back, so it outlives
  // a failure in the lines below.
  Exchange& ref = *exchange;
  *context = exchange.release();
  {
    std::lock_guard lock(mutex_);
    ++inFlight_;
  }
  if (auto early = receiver_.AnswerHead(ref.head)) return Queue(connection, ref, *early);
  const char* type =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
  if (type && StartsWithNoCase(type, "multipart/form-data")) {
    // The parser hands field data to Part piece by piece. For other content types reader stays
    // null, and Access counts the body bytes and drops them.
    ref.reader = MHD_create_post_processor(connection, 1024, &Server::Part, &ref);
    ref.body.multipart = ref.reader != nullptr;
  }
  return MHD_YES;
}

MHD_Result Server::Access(void* self, MHD_Connection* connection, const char* url,
                          const char* method, const char*, const char* upload, size_t* uploadSize,
                          void** context) {
  Server& server = *static_cast<Server*>(self);
  // MHD calls this several times for one request: first with a null context, then with pieces of
  // the body, and finally with an upload size of 0.
  if (!*context) return server.Begin(connection, url, method, context);
  Exchange& exchange = *static_cast<Exchange*>(*context);
  if (exchange.status != 0) {
    *uploadSize = 0;  // answered already: the rest of the body is not wanted
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    exchange.received += *uploadSize;
    // The declared length is at most kMaxBody and the server reads no more than it declares:
    // this is only a guard.
    if (exchange.received > kMaxBody) return MHD_NO;
    if (exchange.reader && MHD_post_process(exchange.reader, upload, *uploadSize) != MHD_YES) {
      // After a parse error the rest of the body is still consumed, and Save then sees multipart
      // false.
      exchange.body.multipart = false;
      MHD_destroy_post_processor(exchange.reader);
      exchange.reader = nullptr;
    }
    *uploadSize = 0;
    return MHD_YES;
  }
  // The body is complete. Time is passed as the span since the server was created, on the steady
  // clock, so setting the system clock does not disturb it.
  const auto now = std::chrono::duration_cast<SaveLimiter::Time>(Clock::now() - server.started_);
  return server.Queue(connection, exchange,
                      server.receiver_.Save(exchange.head, exchange.address, exchange.body, now));
}

MHD_Result Server::Part(void* context, MHD_ValueKind, const char* key, const char* filename,
                        const char*, const char*, const char* data, uint64_t offset, size_t size) {
  Exchange& exchange = *static_cast<Exchange*>(context);
  if (!key || std::string_view(key) != kField) return MHD_YES;
  // Offset 0 starts a new value. A file sent as pieces at offsets 0, 1000 and 2000 passes, while a
  // second part starting at 0 finds bytes already there and marks the field repeated; an empty
  // first part does not count.
  if (offset == 0 && exchange.body.file && exchange.body.file->bytes.size() > 0) {
    exchange.body.repeated = true;
  }
  if (!exchange.body.file) exchange.body.file.emplace();
  if (offset == 0 && filename) exchange.body.file->name = filename;
  if (size > 0) exchange.body.file->bytes.append(data, size);
  return MHD_YES;
}

void Server::Completed(void* self, MHD_Connection* connection, void** context,
                       MHD_RequestTerminationCode code) {
  Server& server = *static_cast<Server*>(self);
  std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(*context));
  *context = nullptr;
  // A null context means Begin never ran, so there is no count to subtract.
  if (!exchange) return;
  std::string line = Printable(exchange->address) + ' ' + Printable(exchange->head.method, 16) +
                     ' ' + Printable(exchange->head.path) + ' ';
  if (exchange->status != 0 && code == MHD_REQUEST_TERMINATED_COMPLETED_OK) {
    line += std::to_string(exchange->status) + ' ' + exchange->note;
  } else if (exchange->status != 0) {
    line += std::to_string(exchange->status) + ' ' + exchange->note + " (not all sent)";
  } else {
    line += "- ended before the request arrived whole";
  }
  server.Log(line);
  std::lock_guard lock(server.mutex_);
  --server.inFlight_;
  // A next request on this connection has a deadline of its own.
  if (auto it = server.watched_.find(connection); it != server.watched_.end()) {
    it->second.since = Clock::now();
  }
  server.idle_.notify_all();
}

void Server::Notify(void* self, MHD_Connection* connection, void**,
                    MHD_ConnectionNotificationCode code) {
  Server& server = *static_cast<Server*>(self);
  std::lock_guard lock(server.mutex_);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* fd =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    const MHD_ConnectionInfo* peer =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (fd) {
      server.watched_[connection] = {
          fd->connect_fd, NumericAddress(peer ? peer->client_addr : nullptr), Clock::now(), false};
    }
  } else {
    // Called before the socket is closed, so a cut never reaches another connection's socket.
    server.watched_.erase(connection);
  }
}

void Server::CutLate() {
  const auto deadline = std::chrono::seconds(options_.readTimeoutSeconds);
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  for (auto& [connection, watched] : watched_) {
    // With a limit of 30 s, a connection is left alone at 29 s and cut at 30. `cut` keeps it from
    // being shut and logged again on later passes.
    if (watched.cut || now - watched.since < deadline) continue;
    watched.cut = true;
    // shutdown ends the traffic but leaves the descriptor to MHD, which closes it after Notify has
    // removed the entry; closing it here could free its number for another connection.
    shutdown(watched.fd, SHUT_RDWR);
    log_ << UtcNow() << ' ' << watched.peer << " - - closed: no whole request within "
         << options_.readTimeoutSeconds << " s" << std::endl;
  }
}

int Server::Run(int listenFd, sigset_t stopSignals) {
  // The socket comes ready-made, hence port 0. MHD's own timeout measures inactivity, so a sender
  // that trickles bytes may never reach it; CutLate covers the request as a whole. MHD_USE_ITC is
  // what lets MHD_quiesce_daemon work with the polling thread.
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG, 0, nullptr,
      nullptr, &Server::Access, this, MHD_OPTION_EXTERNAL_LOGGER, &Server::Logger, this,
      MHD_OPTION_LISTEN_SOCKET, listenFd, MHD_OPTION_CONNECTION_LIMIT,
      static_cast<unsigned>(options_.maxConnections), MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(options_.readTimeoutSeconds), MHD_OPTION_NOTIFY_COMPLETED,
      &Server::Completed, this, MHD_OPTION_NOTIFY_CONNECTION, &Server::Notify, this,
      MHD_OPTION_END);
  if (!daemon) {
    Log("quorvelin: the HTTP server did not start");
    close(listenFd);
    return 2;
  }
  // The deadline is checked once a second, between waits for a stop signal.
  const timespec second{1, 0};
  for (;;) {
    // Returns -1 when the second has passed, and the loop then checks deadlines.
    const int signal = sigtimedwait(&stopSignals, nullptr, &second);
    if (signal > 0) {
      Log(std::string("quorvelin: ") + strsignal(signal) +
          ": no new requests; finishing those in flight");
      break;
    }
    CutLate();
  }
  // Quiescing stops accepting but goes on serving open connections, and gives the listening socket
  // back to be closed here.
  const int quiesced = MHD_quiesce_daemon(daemon);
  if (quiesced >= 0) close(quiesced);
  {
    std::unique_lock lock(mutex_);
    // CutLate takes the same mutex, so it is released around the call. The one-second wait lets
    // deadlines be checked even if no request completes.
    while (inFlight_ > 0) {
      lock.unlock();
      CutLate();  // a request that never completes is still cut at its deadline
      lock.lock();
      idle_.wait_for(lock, std::chrono::seconds(1));
    }
  }
  // Joins the polling thread, so no callback can reach this object after Run returns. The mutex
  // must be free by now, since closing the remaining connections calls Notify.
  MHD_stop_daemon(daemon);
  Log("quorvelin: stopped");
  return 0;
}

// A listening socket on `address`; -1 with `error` set when there is none.
int Listen(const ListenAddress& address, std::string& error) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  if (const int e = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); e != 0) {
    error = gai_strerror(e);
    return -1;
  }
  const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  // SO_REUSEADDR lets a restarted server bind while old connections are still in TIME_WAIT.
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
    // Read before close, which may change errno.
    error = std::strerror(errno);
    if (fd >= 0) close(fd);
    freeaddrinfo(found);
    return -1;
  }
  freeaddrinfo(found);
  return fd;
}

uint16_t BoundPort(int fd) {
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  // Asks the kernel for the port, since a requested port of 0 means that it chose one.
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
  if (bound.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

}  // namespace

int Serve(const ReceiveOptions& options, const app::Settings& board,
          const std::filesystem::path& saveDir, std::ostream& log) {
  const std::optional<ListenAddress> address = ParseListenAddress(options.listen);
  if (!address) {
    log << "quorvelin: --listen " << options.listen << " is not ADDR:PORT" << std::endl;
    return 2;
  }
  // The stop signals are taken by sigtimedwait alone: blocked here, before the server's thread
  // starts, so that it inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Without this, writing to a connection the peer has closed could end the process.
  signal(SIGPIPE, SIG_IGN);

  std::string error;
  const int fd = Listen(*address, error);
  if (fd < 0) {
    log << "quorvelin: cannot listen on " << options.listen << ": " << error << std::endl;
    return 2;
  }
  // An IPv6 host holds colons of its own and needs brackets in a URL to set the port apart.
  const std::string host =
      address->host.find(':') != std::string::npos ? "[" + address->host + "]" : address->host;
  log << "quorvelin: receiving applications on http://" << host << ':' << BoundPort(fd) << kPath
      << ", saving them in " << saveDir.string() << std::endl;
  Receiver receiver({board, saveDir, options.allowOrigins, options.savesPerHour});
  Server server(options, receiver, log);
  return server.Run(fd, stopSignals);
}

}  // namespace host::receive
