#pragma once
// What the receiver answers, apart from HTTP's own wire: the one resource (POST /applications
// with the web page's multipart body, field "application"), CORS for the allowed origins, the
// check that the file is an application this program writes for this board, the per-address
// limit on saves, and the save itself through the program's writer into the save directory.
// Knows no sockets: the HTTP server (http_server.h) hands it each request's parts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "host/receive/save_limiter.h"
#include "pc/dos.h"

namespace host::receive {

inline constexpr std::string_view kPath = "/applications";
inline constexpr std::string_view kField = "application";
inline constexpr uint64_t kMaxBody = 8 * 1024;  // an application file is under 4 KiB

struct Response {
  unsigned status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string note;  // for the log: the name saved, or why not
};

// A request as its headers describe it.
struct RequestHead {
  std::string method, path;
  std::optional<std::string> origin;  // the Origin header
  std::optional<uint64_t> contentLength;
};

// The file part of the body.
struct Upload {
  std::string name;  // its file name, as the page gives it: the DOS name
  std::string bytes;
};

// What the body held, as the multipart reader gave it.
struct Body {
  bool multipart = false;      // multipart/form-data that the reader could take apart
  std::optional<Upload> file;  // the field "application"
  bool repeated = false;       // that field more than once
};

// The sender's address: the socket's peer, or with `trustProxy` the last address in
// X-Forwarded-For (the one the site's own proxy added; earlier ones are the sender's say).
std::string SenderAddress(std::string_view peer, std::optional<std::string_view> forwardedFor,
                          bool trustProxy);

class Receiver {
 public:
  struct Config {
    app::Settings board;
    std::filesystem::path saveDir;
    std::vector<std::string> allowOrigins;
    unsigned savesPerHour = 10;
  };
  explicit Receiver(Config config);

  // The answer from the head alone, when the request needs no body read: another path (404) or
  // method (405), a preflight (204, or 403 from an origin not allowed), a POST from a page of an
  // origin not allowed (403), no declared length (411) or one over kMaxBody (413). nullopt: read
  // the body.
  std::optional<Response> AnswerHead(const RequestHead& head) const;
  Response TooLarge(const RequestHead& head) const;
  // The answer to a POST /applications whose body has arrived whole: 201 with the name saved,
  // 400 for anything but an application of this board's, 429 over the limit, 507 when no name is
  // free or the disk is full.
  Response Save(const RequestHead& head, const std::string& address, const Body& body,
                SaveLimiter::Time now);

 private:
  Response Answer(const RequestHead& head, unsigned status, std::string text) const;
  bool Allowed(const std::optional<std::string>& origin) const;

  Config config_;
  pc::Dos dos_;
  SaveLimiter limiter_;
};

}  // namespace host::receive
