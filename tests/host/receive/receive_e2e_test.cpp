// The real quorvelin --receive on 127.0.0.1, sent to with curl and with a raw socket: files
// saved byte for byte, every refusal with its status and nothing written, the save limit, the
// deadline for slow senders, and SIGTERM with a request in flight.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "app/application_file.h"
#include "receiver_process.h"
#include "tests/support/temp_directory.h"

namespace receive_test {
namespace {

using test_support::Listing;
using test_support::TempDirectory;

// A file ReadFile can't deliver becomes an empty string here, so a missing golden file shows up in
// the checks of the test that uses it, not at this call.
std::string Golden(const std::string& name) {
  return test_support::ReadFile(std::string(APP_GOLDEN_DIR) + "/" + name).value_or("");
}

// One string serves as the --allow-origin argument, the Origin header sent and the header value
// expected back, so the three can't drift apart.
constexpr const char* kPage = "http://page.example:8080";

TEST(Receive, SavesTheFilesAsSentUnderTheDoorsNamesAndLogsNoAnswers) {
  TempDirectory dir("receive");
  ReceiverProcess receiver(dir, {"--allow-origin", kPage});
  for (const char* name : {"ABC-CODE.APP", "A!-REV.APP", "ASS-DIST.APP"}) {
    // The Origin header makes this a post as a browser page sends it, which is why the answer must
    // name that origin in access-control-allow-origin.
    const HttpAnswer answer =
        PostFile(receiver.Url(), name, Golden(name), {"-H", std::string("Origin: ") + kPage});
    EXPECT_EQ(answer.status, 201) << name << ": " << answer.body;
    EXPECT_EQ(answer.body, "{\"saved\":\"" + std::string(name) + "\"}\n");
    EXPECT_EQ(answer.Header("content-type"), "application/json");
    EXPECT_EQ(answer.Header("access-control-allow-origin"), kPage);
    EXPECT_EQ(dir.File(name), Golden(name)) << name;
  }
  // The same name again, from a client that is no browser: the next free name.
  const HttpAnswer again = PostFile(receiver.Url(), "ABC-CODE.APP", Golden("ABC-CODE.APP"));
  EXPECT_EQ(again.status, 201);
  // The free name is made by changing the last character of the extension, APP to AP1. The checks
  // below make sure that the second file got the bytes and the first was left alone.
  EXPECT_EQ(again.body, "{\"saved\":\"ABC-CODE.AP1\"}\n");
  EXPECT_EQ(dir.File("ABC-CODE.AP1"), Golden("ABC-CODE.APP"));
  EXPECT_EQ(dir.File("ABC-CODE.APP"), Golden("ABC-CODE.APP"));
  // The whole directory is compared, so a leftover temporary file would fail here too. The order
  // is by byte: '!' comes before 'B' and 'B' before 'S', and AP1 comes before APP because '1' is
  // less than 'P'.
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"A!-REV.APP", "ABC-CODE.AP1", "ABC-CODE.APP",
                                                    "ASS-DIST.APP"}));

  // The log comes from another process through a pipe, so the test waits for the last post's line
  // before it copies the text. Without the wait, the search for absent words could pass on a log
  // that is still incomplete.
  ASSERT_TRUE(receiver.WaitForText("127.0.0.1 POST /applications 201 saved ABC-CODE.AP1"));
  const std::string log = receiver.Errors();
  for (const char* answer : {"Null Pointer", "Vex Nightjar", "Stor Age"}) {
    EXPECT_EQ(log.find(answer), std::string::npos) << answer << " in the log:\n" << log;
  }
}

TEST(Receive, EveryRefusalHasItsStatusAndWritesNothing) {
  TempDirectory dir("receive");
  ReceiverProcess receiver(dir, {"--allow-origin", kPage});
  const std::string good = Golden("ABC-CODE.APP");
  app::Settings sender;
  sender.BoardName = "Their Board";
  sender.BoardDialNumber = "(555)-999-0000";
  app::AnswerSlots written;
  // Each slot gets the written form of an empty answer, so the file is composed in the regular way
  // and differs by the sender's board name and dial number set above.
  for (std::string& w : written) w = app::WrittenAnswer("");
  const std::string theirs =
      app::ComposeApplication(app::ApplicationTitleFrom(app::PositionTable(3).FormTitle), 3,
                              written, sender)
          .Bytes();
  // Whole copies are appended until the size is at least 9 * 1024 = 9216 bytes.
  std::string big = good;
  while (big.size() < 9 * 1024) big += good;

  struct Case {
    const char* what;
    HttpAnswer answer;
    int status;
  };
  // The requests are sent while this array is initialised, in the order listed. The loop below
  // only compares, and the directory is looked at once all of them have been answered.
  const Case cases[] = {
      {"a name the program does not give", PostFile(receiver.Url(), "abc-CODE.APP", good), 400},
      {"an alternate name", PostFile(receiver.Url(), "ABC-CODE.AP1", good), 400},
      {"bytes that are not an application",
       PostFile(receiver.Url(), "ABC-CODE.APP", "<?php system($_GET['c']); ?>\r\n"), 400},
      {"the sender's board settings", PostFile(receiver.Url(), "QV-CODE.APP", theirs), 400},
      {"9 KiB", PostFile(receiver.Url(), "ABC-CODE.APP", big), 413},
      {"a form without the file", Curl({"-F", "name=ABC-CODE.APP", receiver.Url()}), 400},
      {"not multipart", Curl({"--data-binary", good, receiver.Url()}), 400},
      {"GET", Curl({receiver.Url()}), 405},
      {"DELETE", Curl({"-X", "DELETE", receiver.Url()}), 405},
      {"another path", PostFile(receiver.Url("/upload"), "ABC-CODE.APP", good), 404},
      {"the root", Curl({receiver.Url("/")}), 404},
      {"a preflight from another origin",
       Curl({"-X", "OPTIONS", "-H", "Origin: http://evil.example", "-H",
             "Access-Control-Request-Method: POST", receiver.Url()}),
       403},
      {"a POST from another origin's page",
       PostFile(receiver.Url(), "ABC-CODE.APP", good, {"-H", "Origin: http://evil.example"}), 403},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer.status, c.status) << c.what << ": " << c.answer.body;
    EXPECT_FALSE(c.answer.body.empty()) << c.what;
    // No refusal may carry the header, not even one to a request that named no origin: with it, a
    // browser would let the foreign page read the answer.
    EXPECT_EQ(c.answer.headers.count("access-control-allow-origin"), 0u) << c.what;
  }
  // front() is evaluated only when the check fails, and then the listing has at least one entry.
  // The order of the requests no longer matters here: one file from any of them is enough to fail.
  EXPECT_TRUE(Listing(dir).empty()) << Listing(dir).front();

  // The page's own origin gets its preflight answered.
  const HttpAnswer preflight = Curl({"-X", "OPTIONS", "-H", std::string("Origin: ") + kPage, "-H",
                                     "Access-Control-Request-Method: POST", receiver.Url()});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.Header("access-control-allow-origin"), kPage);
  EXPECT_EQ(preflight.Header("access-control-allow-methods"), "POST");
}

TEST(Receive, TheSaveLimitIsPerSenderAndTheProxysAddressOnlyWhenTrusted) {
  const std::string good = Golden("QV-PPE.APP");
  // Builds the extra curl arguments that claim a sender address, in the form PostFile puts before
  // the URL.
  const auto from = [](const char* address) {
    return std::vector<std::string>{"-H", std::string("X-Forwarded-For: ") + address};
  };
  {
    TempDirectory dir("receive");
    // With one save an hour, the second save counted for an address is already refused, so each
    // address needs just one successful post to reach its limit.
    ReceiverProcess receiver(dir, {"--saves-per-hour", "1", "--trust-proxy"});
    EXPECT_EQ(PostFile(receiver.Url(), "QV-PPE.APP", good, from("203.0.113.1")).status, 201);
    EXPECT_EQ(PostFile(receiver.Url(), "QV-PPE.APP", good, from("203.0.113.2")).status, 201);
    const HttpAnswer limited =
        PostFile(receiver.Url(), "QV-PPE.APP", good, from("10.0.0.1, 203.0.113.1"));
    EXPECT_EQ(limited.status, 429) << limited.body;
    // This must stop the test when the header is absent: Header() would then return an empty
    // string, and std::stoi throws on that.
    ASSERT_EQ(limited.headers.count("retry-after"), 1u);
    const int wait = std::stoi(limited.Header("retry-after"));
    // The wait is what is left of the hour since the first save. The lower bound leaves 100
    // seconds for a slow machine.
    EXPECT_TRUE(wait >= 3500 && wait <= 3600) << wait;
    EXPECT_EQ(dir.Files().size(), 2u);
    EXPECT_TRUE(receiver.WaitForText("203.0.113.1 POST /applications 429"));
  }
  {
    // Untrusted, the header is the sender's own say: every post is 127.0.0.1's.
    TempDirectory dir("receive");
    ReceiverProcess receiver(dir, {"--saves-per-hour", "1"});
    EXPECT_EQ(PostFile(receiver.Url(), "QV-PPE.APP", good, from("203.0.113.1")).status, 201);
    // A second claimed address gets no allowance of its own here, while the same two posts both
    // succeed in the block above.
    EXPECT_EQ(PostFile(receiver.Url(), "QV-PPE.APP", good, from("203.0.113.2")).status, 429);
    EXPECT_EQ(dir.Files().size(), 1u);
  }
}

TEST(Receive, SigtermOrSigintAnswersTheRequestInFlightThenEndsWithZero) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDirectory dir("receive");
    ReceiverProcess receiver(dir, {});
    const std::string request = MultipartRequest("QV-PPE.APP", Golden("QV-PPE.APP"));
    // The 4 takes in the blank line that ends the head. Cutting at headEnd - 2 below keeps the
    // line end of the last header but drops the blank line, so Expect can be added as one more
    // header before the head is closed again.
    const size_t headEnd = request.find("\r\n\r\n") + 4;
    RawClient client(receiver.Port());
    // Asking to continue makes the server say when it has taken the request's head.
    std::string head = request.substr(0, headEnd - 2) + "Expect: 100-continue\r\n\r\n";
    ASSERT_TRUE(client.Send(head));
    const std::string continued = client.ReadUntil("\r\n\r\n");
    ASSERT_EQ(StatusOf(continued), 100) << continued;
    const std::string body = request.substr(headEnd);
    // Half of the body leaves the request begun but impossible to complete when the signal
    // arrives. The rest is sent later from the same index, so no byte is lost or doubled when the
    // size is odd.
    ASSERT_TRUE(client.Send(body.substr(0, body.size() / 2)));

    receiver.Signal(signal);
    // The signal is handled in the other process at a time of its own. Only after this line is in
    // the log is it certain that the refusal of new connections, tested next as status 0, can be
    // expected.
    ASSERT_TRUE(receiver.WaitForText("finishing those in flight"));
    // No new connection is taken any more.
    EXPECT_EQ(Curl({"--max-time", "2", receiver.Url()}).status, 0);
    ASSERT_TRUE(client.Send(body.substr(body.size() / 2)));
    // Reading up to the close works because MultipartRequest asks for Connection: close.
    const std::string answer = client.ReadToClose();
    EXPECT_EQ(StatusOf(answer), 201) << answer;
    EXPECT_NE(answer.find("{\"saved\":\"QV-PPE.APP\"}"), std::string::npos);
    // An end by the signal itself would show as 128 plus its number, 143 for SIGTERM and 130 for
    // SIGINT, so zero proves an orderly exit.
    EXPECT_EQ(receiver.WaitExit(), 0) << receiver.Errors();
    EXPECT_EQ(dir.File("QV-PPE.APP"), Golden("QV-PPE.APP"));
  }
}

TEST(Receive, ASlowSenderIsCutAtTheDeadlineWhileOthersAreServed) {
  TempDirectory dir("receive");
  ReceiverProcess receiver(dir, {"--read-timeout", "1"});
  RawClient slow(receiver.Port());
  std::atomic<bool> stop = false;
  // A byte at a time, never idle long enough for an idle timeout.
  std::thread trickle([&] {
    const std::string head = "POST /applications HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
    // After the head's text come endless 'a's in the X-Pad value, so the blank line that would end
    // the head never arrives. At one byte per 100 ms, about ten bytes, "POST /appl", are out when
    // the one-second limit is reached.
    for (size_t i = 0; !stop; ++i) {
      // A failed send means the receiver has closed the connection, so the thread can end before
      // stop is set.
      if (!slow.Send(std::string(1, i < head.size() ? head[i] : 'a'))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the sender's pace
    }
  });
  // Checks up to the join are EXPECT and not ASSERT: an ASSERT returns from the test, and
  // destroying a thread that is still joinable ends the whole program.
  EXPECT_EQ(PostFile(receiver.Url(), "QV-PPE.APP", Golden("QV-PPE.APP")).status, 201);
  EXPECT_EQ(slow.ReadToClose(), "");  // closed without an answer
  stop = true;
  trickle.join();
  // ReadToClose also returns an empty string when its own timeout passes, so this log line is what
  // shows that the deadline cut the sender.
  EXPECT_TRUE(receiver.WaitForText("no whole request within 1 s"));
}

// The README's nginx location, on a free port of its own, in front of the receiver.
class ReadmeNginx {
 public:
  // Each early return leaves nginx_ null, which makes Up() return false at once, so a README
  // without the expected block fails the test instead of starting a server.
  ReadmeNginx(const fs::path& dir, uint16_t receiverPort) {
    const std::string readme = test_support::ReadFile(README).value_or("");
    const size_t start = readme.find("    location = /applications {");
    const size_t end = readme.find("    }\n", start);
    if (start == std::string::npos || end == std::string::npos) return;
    // The 6 is the length of the closing line, four spaces, a brace and a line end, so the block
    // is taken whole.
    std::string location = readme.substr(start, end + 6 - start);
    const size_t port = location.find("127.0.0.1:8737");
    if (port == std::string::npos) return;
    location.replace(port, 14, "127.0.0.1:" + std::to_string(receiverPort));
    port_ = FreePort();
    test_support::WriteFile(dir / "nginx.conf", NginxConfig(port_, location, false));
    nginx_ = std::make_unique<Process>(std::vector<std::string>{
        "nginx", "-p", dir.string() + "/", "-c", (dir / "nginx.conf").string(), "-e", "error.log"});
  }
  // Whether it passes requests on: it listens once it has read its configuration.
  bool Up() {
    // Up to 500 tries with 10 ms between them, so at least five seconds before giving up. The
    // requests are GETs, refused with 405, and use up nothing of the save limit the test sets.
    for (int i = 0; nginx_ && i < 500; ++i) {
      if (Curl({Url("/applications")}).status == 405) return true;  // the receiver's answer
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

 private:
  uint16_t port_ = 0;
  std::unique_ptr<Process> nginx_;
};

TEST(Receive, TheReadmesNginxLocationPassesTheSendersAddressAndNoForgedOne) {
  if (std::system("command -v nginx >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "nginx is not installed";
  TempDirectory dir("receive"), nginxDir("receive-nginx");
  ReceiverProcess receiver(dir, {"--trust-proxy", "--saves-per-hour", "1"});
  // Declared last, so it is destroyed first: nginx has stopped before the receiver behind it goes
  // and before its directory is removed.
  ReadmeNginx nginx(nginxDir, receiver.Port());
  ASSERT_TRUE(nginx.Up()) << "nginx did not start with the README's location";
  const std::string good = Golden("QV-PPE.APP");
  const HttpAnswer saved = PostFile(nginx.Url("/applications"), "QV-PPE.APP", good,
                                    {"-H", "X-Forwarded-For: 198.51.100.1"});
  EXPECT_EQ(saved.status, 201) << saved.body;
  EXPECT_EQ(saved.body, "{\"saved\":\"QV-PPE.APP\"}\n");
  EXPECT_EQ(dir.File("QV-PPE.APP"), good);
  // The sender's own X-Forwarded-For is replaced: the limit holds whatever it claims.
  EXPECT_EQ(PostFile(nginx.Url("/applications"), "QV-PPE.APP", good,
                     {"-H", "X-Forwarded-For: 198.51.100.2"})
                .status,
            429);
  EXPECT_TRUE(receiver.WaitForText("127.0.0.1 POST /applications 201 saved QV-PPE.APP"));
  // The prefix covers both claimed addresses, so neither may appear anywhere in the log.
  EXPECT_EQ(receiver.Errors().find("198.51.100"), std::string::npos) << receiver.Errors();
  // Too large for the location already.
  std::string big = good;
  while (big.size() < 9 * 1024) big += good;
  EXPECT_EQ(PostFile(nginx.Url("/applications"), "QV-PPE.APP", big).status, 413);
  // Still the one file from the first post: neither the 429 nor the 413 left anything behind.
  EXPECT_EQ(dir.Files().size(), 1u);
}

TEST(Receive, AtTheConnectionCapANewSenderWaitsUntilAConnectionEnds) {
  TempDirectory dir("receive");
  ReceiverProcess receiver(dir, {"--max-connections", "2"});
  // Held by pointer so that the test can close this connection midway while the second stays open.
  auto first = std::make_unique<RawClient>(receiver.Port());
  RawClient second(receiver.Port());
  // Served in the order they came: the third waits in the queue of connections not taken yet.
  RawClient third(receiver.Port());
  // The send succeeds although the receiver has not taken the connection: the system completes the
  // connection and buffers the bytes until it is accepted.
  ASSERT_TRUE(third.Send(MultipartRequest("QV-PPE.APP", Golden("QV-PPE.APP"))));
  // Nothing for it while the two are open (an absence, so looked for over a while).
  EXPECT_EQ(third.ReadToClose(std::chrono::milliseconds(300)), "");
  EXPECT_TRUE(Listing(dir).empty());
  // Closing the first connection brings the count from two to one, which makes room for the third.
  // Its request is already waiting, so nothing has to be sent again.
  first.reset();
  const std::string answer = third.ReadToClose();
  EXPECT_EQ(StatusOf(answer), 201) << answer;
  EXPECT_EQ(dir.File("QV-PPE.APP"), Golden("QV-PPE.APP"));
}

TEST(Receive, AFullDiskIs507AndLeavesNoPartFile) {
  TempDirectory dir("receive");
  // The receiver may write files of 1000 bytes at most, as if the disk filled up at that point:
  // the limit is the process's own, given to it at its start and taken back from the test at once.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges. The golden file must be larger than 1000 bytes for the limit to be
  // reached.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  std::unique_ptr<ReceiverProcess> receiver;
  // The constructor throws when the program can't be started, for one. The limit has to be
  // restored on that path as well, or later writes by this test program would be capped too.
  try {
    receiver = std::make_unique<ReceiverProcess>(dir, std::vector<std::string>{});
  } catch (...) {
    setrlimit(RLIMIT_FSIZE, &saved);
    throw;
  }
  // This has to come before PostFile, which writes a temporary copy of the file from this process
  // and would run into the limit itself. The receiver keeps the value it inherited when it was
  // started.
  setrlimit(RLIMIT_FSIZE, &saved);
  const HttpAnswer full = PostFile(receiver->Url(), "QV-PPE.APP", Golden("QV-PPE.APP"));
  EXPECT_EQ(full.status, 507) << full.body;
  EXPECT_NE(full.body.find("Disk write error"), std::string::npos) << full.body;
  EXPECT_TRUE(Listing(dir).empty()) << Listing(dir).front();
}

TEST(Receive, RefusesToRunAsRootUnlessAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to run as root";
  TempDirectory dir("receive");
  // As given, the constructor adds no --allow-root and doesn't wait for the line with the port,
  // which a receiver that refuses to run never writes.
  ReceiverProcess receiver(dir, {}, /*asGiven=*/true);
  // WaitExit first waits for the end of standard error, so the text checked next is complete.
  EXPECT_EQ(receiver.WaitExit(), 2);
  EXPECT_NE(receiver.Errors().find("refuses to run as root"), std::string::npos)
      << receiver.Errors();
}

}  // namespace
}  // namespace receive_test
