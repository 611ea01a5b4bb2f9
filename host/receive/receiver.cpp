#include "host/receive/receiver.h"

#include <memory>

#include "app/application_file.h"
#include "app/application_reader.h"
#include "app/run_time_error.h"
#include "pc/directory_volume.h"

namespace host::receive {

namespace {

constexpr std::chrono::hours kLimitWindow{1};
// The receiver's temporary files are a door node's that no board numbers: QVN00000.$$$ (the
// writer moves on to .$01 and so on when another program has that name).
constexpr unsigned kTemporaryNode = 0;

std::string_view Trim(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;  // the names saved are plain ASCII
  }
  return out + "\"";
}

}  // namespace

std::string SenderAddress(std::string_view peer, std::optional<std::string_view> forwardedFor,
                          bool trustProxy) {
  if (!trustProxy || !forwardedFor) return std::string(peer);
  const size_t comma = forwardedFor->rfind(',');
  const std::string_view last =
      Trim(comma == std::string_view::npos ? *forwardedFor : forwardedFor->substr(comma + 1));
  return last.empty() ? std::string(peer) : std::string(last);
}

Receiver::Receiver(Config config)
    : config_(std::move(config)),
      dos_(std::make_shared<pc::DirectoryVolume>(config_.saveDir, /*durable=*/true)),
      limiter_(config_.savesPerHour, kLimitWindow) {}

bool Receiver::Allowed(const std::optional<std::string>& origin) const {
  if (!origin) return false;
  for (const std::string& allowed : config_.allowOrigins) {
    if (*origin == allowed) return true;
  }
  return false;
}

Response Receiver::Answer(const RequestHead& head, unsigned status, std::string text) const {
  Response response;
  response.status = status;
  response.note = text;
  response.body = std::move(text) + "\n";
  if (Allowed(head.origin)) {
    response.headers.emplace_back("Access-Control-Allow-Origin", *head.origin);
  }
  if (!config_.allowOrigins.empty()) response.headers.emplace_back("Vary", "Origin");
  return response;
}

std::optional<Response> Receiver::AnswerHead(const RequestHead& head) const {
  if (head.path != kPath)
    return Answer(head, 404, "no such resource: applications go to /applications");
  if (head.method == "OPTIONS") {
    if (!Allowed(head.origin)) {
      return Answer(head, 403, "pages of this origin may not send applications here");
    }
    Response response = Answer(head, 204, "");
    response.body.clear();
    response.note = "preflight";
    response.headers.emplace_back("Access-Control-Allow-Methods", "POST");
    response.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type");
    response.headers.emplace_back("Access-Control-Max-Age", "86400");
    return response;
  }
  if (head.method != "POST") {
    Response response = Answer(head, 405, "only POST sends an application");
    response.headers.emplace_back("Allow", "POST, OPTIONS");
    return response;
  }
  // A browser names the page's origin on every POST; a page of another site may not fill the
  // board's inbox through its visitors. Clients that are not browsers send no Origin.
  if (!config_.allowOrigins.empty() && head.origin && !Allowed(head.origin)) {
    return Answer(head, 403, "pages of this origin may not send applications here");
  }
  // Without a declared length a body could only be refused once too much of it had arrived.
  if (!head.contentLength) return Answer(head, 411, "the body must come with its Content-Length");
  if (*head.contentLength > kMaxBody) return TooLarge(head);
  return std::nullopt;
}

Response Receiver::TooLarge(const RequestHead& head) const {
  Response response = Answer(head, 413,
                             "the body is over " + std::to_string(kMaxBody / 1024) +
                                 " KiB: an application file is far smaller");
  response.headers.emplace_back("Connection", "close");
  return response;
}

Response Receiver::Save(const RequestHead& head, const std::string& address, const Body& body,
                        SaveLimiter::Time now) {
  if (!body.multipart) {
    return Answer(head, 400,
                  "the body must be multipart/form-data with the file in the field application");
  }
  if (!body.file) return Answer(head, 400, "no file in the field application");
  if (body.repeated) return Answer(head, 400, "more than one file in the field application");
  const app::ApplicationCheck check =
      app::CheckApplicationFile(body.file->name, body.file->bytes, config_.board);
  if (check.verdict != app::ApplicationVerdict::Accepted) return Answer(head, 400, check.reason);
  if (const auto wait = limiter_.Wait(address, now)) {
    Response response = Answer(head, 429,
                               "too many applications from this address; try again in " +
                                   std::to_string(wait->count()) + " s");
    response.headers.emplace_back("Retry-After", std::to_string(wait->count()));
    return response;
  }

  // The file as the program writes it: the check above found the bytes to be exactly these.
  app::ApplicationText text;
  text.lines.reserve(64);
  std::string_view rest = body.file->bytes;
  while (!rest.empty()) {
    const size_t end = rest.find("\r\n");
    text.lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  try {
    const std::string saved =
        app::WriteApplicationFile(dos_, body.file->name, text, kTemporaryNode, [](uint16_t) {});
    limiter_.Saved(address, now);
    Response response = Answer(head, 201, "");
    response.contentType = "application/json";
    response.body = "{\"saved\":" + JsonString(saved) + "}\n";
    response.note = "saved " + saved;
    return response;
  } catch (const app::RunTimeError& error) {
    // Every name taken, or the disk full: the board's storage, not the request, is at fault.
    const bool full =
        error.Code() == pc::dos_error::kDiskWriteError || !app::FreeFileName(dos_, body.file->name);
    return Answer(head, full ? 507 : 500, error.what());
  }
}

}  // namespace host::receive
