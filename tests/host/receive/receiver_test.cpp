// The receiver's answers without the wire: what each request head gets, the sender's address,
// and saves into a real directory through the program's writer.

#include "host/receive/receiver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/application_file.h"
#include "tests/support/temp_directory.h"

namespace {

using host::receive::Body;
using host::receive::Receiver;
using host::receive::RequestHead;
using host::receive::Response;
using host::receive::SaveLimiter;

// A file that cannot be read becomes an empty string here without failing the test; the trouble
// then shows only in what the caller expects of the saved bytes or the answer.
std::string Golden(const std::string& name) {
  return test_support::ReadFile(std::string(APP_GOLDEN_DIR) + "/" + name).value_or("");
}

// Names are compared exactly, case included, and the first match wins. A missing header gives
// nullopt, so a comparison tells it apart from a header that is present but empty.
std::optional<std::string> Header(const Response& response, std::string_view name) {
  for (const auto& [n, v] : response.headers) {
    if (n == name) return v;
  }
  return std::nullopt;
}

// One page origin is allowed in all tests that use this. Tests that save the same file about a
// hundred times pass 0, which turns the hourly limit off.
Receiver::Config Config(const std::filesystem::path& dir, unsigned savesPerHour = 10) {
  return {app::Settings{}, dir, {"https://board.example"}, savesPerHour};
}

// The length of 3000 is well under the 8 KiB that a head may announce, so of what the head holds
// only the origin is left to decide the answer.
RequestHead Post(std::optional<std::string> origin = std::nullopt) {
  return {"POST", "/applications", std::move(origin), 3000};
}

Body File(const std::string& name, std::string bytes) {
  Body body;
  body.multipart = true;
  body.file = host::receive::Upload{name, std::move(bytes)};
  return body;
}

TEST(ReceiverHead, EachRequestHeadGetsItsAnswerBeforeAnyBodyIsRead) {
  test_support::TempDirectory dir("receiver");
  const Receiver receiver(Config(dir));
  struct Case {
    const char* what;
    RequestHead head;
    unsigned status;  // 0: the body is to be read
    // Left empty where the answer must not carry the header at all: an unset optional equals only
    // another unset one.
    std::optional<std::string> allowOrigin;
  };
  const std::string page = "https://board.example";
  const Case cases[] = {
      {"another path", {"POST", "/upload", {}, 100}, 404, {}},
      {"a path below", {"POST", "/applications/x", {}, 100}, 404, {}},
      {"GET", {"GET", "/applications", {}, {}}, 405, {}},
      {"PUT from the page", {"PUT", "/applications", page, 100}, 405, page},
      {"preflight from the page", {"OPTIONS", "/applications", page, {}}, 204, page},
      {"preflight from elsewhere",
       {"OPTIONS", "/applications", "https://evil.example", {}},
       403,
       {}},
      {"preflight of a look-alike", {"OPTIONS", "/applications", page + ".evil", {}}, 403, {}},
      {"preflight without an origin", {"OPTIONS", "/applications", {}, {}}, 403, {}},
      {"POST from another page", Post("https://evil.example"), 403, {}},
      {"POST with no length", {"POST", "/applications", {}, {}}, 411, {}},
      {"POST of 9 KiB", {"POST", "/applications", page, 9 * 1024}, 413, page},
      {"POST of exactly 8 KiB", {"POST", "/applications", {}, 8 * 1024}, 0, {}},
      {"POST from the page", Post(page), 0, {}},
      {"POST from no page at all", Post(), 0, {}},
  };
  for (const Case& c : cases) {
    const std::optional<Response> answer = receiver.AnswerHead(c.head);
    // No answer means the head passed and the body may be read; it is mapped to 0 so that both
    // outcomes fit in the table's one status column.
    EXPECT_EQ(answer ? answer->status : 0, c.status) << c.what;
    if (!answer) continue;
    EXPECT_EQ(Header(*answer, "Access-Control-Allow-Origin"), c.allowOrigin) << c.what;
    EXPECT_FALSE(answer->note.empty()) << c.what;
  }
  const Response preflight = *receiver.AnswerHead({"OPTIONS", "/applications", page, {}});
  EXPECT_EQ(Header(preflight, "Access-Control-Allow-Methods"), "POST");
  // The two method lists differ: the preflight names only POST for the page, while the 405 names
  // everything the path answers to, OPTIONS included.
  EXPECT_EQ(Header(receiver.AnswerHead({"GET", "/applications", {}, {}}).value(), "Allow"),
            "POST, OPTIONS");
  EXPECT_TRUE(test_support::Listing(dir).empty());
}

TEST(ReceiverHead, WithoutAllowedOriginsNoPageGetsCorsAndNoPostIsRefusedForItsOrigin) {
  test_support::TempDirectory dir("receiver");
  // Built by hand because Config() puts an origin in the list, and this test needs the list empty.
  const Receiver receiver({app::Settings{}, dir.Path(), {}, 10});
  EXPECT_EQ(receiver.AnswerHead({"OPTIONS", "/applications", "https://a.example", {}})->status,
            403u);
  // A page on the receiver's own site (behind the same proxy) names its origin too.
  EXPECT_FALSE(receiver.AnswerHead(Post("https://a.example")));
}

TEST(SenderAddress, TheProxysEntryOnlyWhenTrusted) {
  using host::receive::SenderAddress;
  struct Case {
    // Unset stands for a request without the header, which is a different case from a header with
    // an empty value; both fall back to the connection's own address.
    std::optional<std::string_view> forwarded;
    bool trust;
    const char* address;
  };
  const Case cases[] = {
      {std::nullopt, true, "127.0.0.1"},
      {"203.0.113.9", false, "127.0.0.1"},
      {"203.0.113.9", true, "203.0.113.9"},
      // A sender's own X-Forwarded-For comes first; the site's proxy adds the real peer last.
      {"10.9.9.9, 203.0.113.9", true, "203.0.113.9"},
      {" 2001:db8::1 ", true, "2001:db8::1"},
      {"", true, "127.0.0.1"},
      {"1.2.3.4, ", true, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SenderAddress("127.0.0.1", c.forwarded, c.trust), c.address)
        << c.forwarded.value_or("(none)");
  }
}

TEST(ReceiverSave, SavesTheFileAsSentUnderTheNextFreeNameUntilAllAreTaken) {
  test_support::TempDirectory dir("receiver");
  // With a limit in force the later saves would get 429 instead of running out of names, as they
  // all come from one address at one time.
  Receiver receiver(Config(dir, 0));
  const std::string bytes = Golden("ABC-CODE.APP");
  Response first = receiver.Save(Post(), "a", File("ABC-CODE.APP", bytes), {});
  EXPECT_EQ(first.status, 201u);
  EXPECT_EQ(first.contentType, "application/json");
  EXPECT_EQ(first.body, "{\"saved\":\"ABC-CODE.APP\"}\n");
  EXPECT_EQ(dir.File("ABC-CODE.APP"), bytes);
  EXPECT_EQ(receiver.Save(Post(), "a", File("ABC-CODE.APP", bytes), {}).body,
            "{\"saved\":\"ABC-CODE.AP1\"}\n");
  // Starts at 2 because the two saves above have taken .APP and .AP1; each further save takes one
  // more alternate name.
  for (int n = 2; n <= app::kMaxAlternateNames; ++n) {
    ASSERT_EQ(receiver.Save(Post(), "a", File("ABC-CODE.APP", bytes), {}).status, 201u) << n;
  }
  const Response full = receiver.Save(Post(), "a", File("ABC-CODE.APP", bytes), {});
  EXPECT_EQ(full.status, 507u);
  EXPECT_NE(full.note.find("A99"), std::string::npos) << full.note;
  const std::vector<std::string> files = dir.Files();
  // The plain name and the alternates 1 to 99 make 100. The refused save must not have added a
  // file.
  EXPECT_EQ(files.size(), 100u);  // the names and no temporary file
  for (const std::string& name : files) EXPECT_EQ(dir.File(name), bytes) << name;
}

TEST(ReceiverSave, ALinkADirectoryOrAFifoOfTheNameCountsAsTakenAndIsLeftAlone) {
  test_support::TempDirectory dir("receiver");
  Receiver receiver(Config(dir, 0));
  const std::string bytes = Golden("QV-PPE.APP");
  // A check that follows links would find nothing here and take the name for free; writing through
  // the link would then create "nowhere".
  std::filesystem::create_symlink("nowhere", dir / "QV-PPE.APP");  // dangling
  std::filesystem::create_directory(dir / "QV-PPE.AP1");
  // Opening a FIFO to write normally blocks until a reader comes, so a writer that tried it would
  // hang the test.
  ASSERT_EQ(mkfifo((dir / "QV-PPE.AP2").c_str(), 0600), 0);
  std::filesystem::create_symlink("QV-PPE.AP1", dir / "QV-PPE.AP3");
  // The plain name and alternates 1 to 3 are occupied by the four entries above, so 4 is the first
  // free one.
  EXPECT_EQ(receiver.Save(Post(), "a", File("QV-PPE.APP", bytes), {}).body,
            "{\"saved\":\"QV-PPE.AP4\"}\n");
  EXPECT_EQ(dir.File("QV-PPE.AP4"), bytes);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "QV-PPE.APP"));
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  // symlink_status does not follow links, so this holds only if the entry itself is still a
  // directory.
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(dir / "QV-PPE.AP1")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "QV-PPE.AP2"));
}

TEST(ReceiverSave, RefusesAnythingButThisBoardsApplicationAndWritesNothing) {
  test_support::TempDirectory dir("receiver");
  Receiver receiver(Config(dir));
  app::Settings other;
  // One changed setting is enough to make the application another board's.
  other.GuestPassword = "ELSEWHERE";
  app::AnswerSlots written;
  for (std::string& w : written) w = app::WrittenAnswer("");
  // A properly composed file under a name the program does give, so that only the settings it was
  // made with can get it refused.
  const std::string otherBoard =
      app::ComposeApplication(app::ApplicationTitleFrom(app::PositionTable(3).FormTitle), 3,
                              written, other)
          .Bytes();
  Body notMultipart;
  Body noFile;
  noFile.multipart = true;
  // Name and bytes are good; the repeated flag alone must bring the refusal.
  Body twice = File("ABC-CODE.APP", Golden("ABC-CODE.APP"));
  twice.repeated = true;
  struct Case {
    const char* what;
    Body body;
  };
  const Case cases[] = {
      {"not multipart", notMultipart},
      {"no field application", noFile},
      {"the field twice", twice},
      {"a name the program does not give", File("NOTES.TXT", Golden("ABC-CODE.APP"))},
      {"a path for a name", File("../ABC-CODE.APP", Golden("ABC-CODE.APP"))},
      {"bytes that are not an application", File("ABC-CODE.APP", "hello\r\n")},
      {"another board's settings", File("QV-CODE.APP", otherBoard)},
  };
  for (const Case& c : cases) {
    const Response answer = receiver.Save(Post(), "a", c.body, {});
    EXPECT_EQ(answer.status, 400u) << c.what;
    // The first line feed has to be the last character, so an answer of two lines fails.
    EXPECT_EQ(answer.body.find('\n'), answer.body.size() - 1) << c.what << ": one line";
  }
  EXPECT_TRUE(test_support::Listing(dir).empty());
}

TEST(ReceiverSave, TheLimitCountsSavesPerAddressAndAnswersWithRetryAfter) {
  test_support::TempDirectory dir("receiver");
  Receiver receiver(Config(dir, 2));
  const std::string bytes = Golden("QV-PPE.APP");
  // Time counts milliseconds, while the test speaks in seconds.
  const auto at = [](int s) { return SaveLimiter::Time(s * 1000); };
  EXPECT_EQ(receiver.Save(Post(), "a", File("QV-PPE.APP", bytes), at(0)).status, 201u);
  // A refused file is no save.
  EXPECT_EQ(receiver.Save(Post(), "a", File("QV-PPE.APP", "x\r\n"), at(1)).status, 400u);
  // Second save of the two allowed. Had the refused file at 1 s been counted, this one would get
  // 429.
  EXPECT_EQ(receiver.Save(Post(), "a", File("QV-PPE.APP", bytes), at(10)).status, 201u);
  const Response limited = receiver.Save(Post(), "a", File("QV-PPE.APP", bytes), at(20));
  EXPECT_EQ(limited.status, 429u);
  // The oldest save, at 0 s, leaves the window at 3600 s; asked at 20 s, that leaves 3600 - 20 =
  // 3580.
  EXPECT_EQ(Header(limited, "Retry-After"), "3580");
  EXPECT_EQ(receiver.Save(Post(), "b", File("QV-PPE.APP", bytes), at(20)).status, 201u);
  // The save at 0 s has just left the window and only the one at 10 s still counts, so there is
  // room for one more.
  EXPECT_EQ(receiver.Save(Post(), "a", File("QV-PPE.APP", bytes), at(3600)).status, 201u);
  // One file for each 201: three from "a" and one from "b". The limit is kept per address, but the
  // names are shared in one directory.
  EXPECT_EQ(dir.Files().size(), 4u);
}

TEST(ReceiverSave, AnswersToThePageCarryItsOrigin) {
  test_support::TempDirectory dir("receiver");
  Receiver receiver(Config(dir));
  const std::string page = "https://board.example";
  // One body with an application's bytes and one with none: the page can read an answer only if it
  // carries the header, so a refusal needs it as much as a save.
  for (const Body& body : {File("QV-PPE.APP", Golden("QV-PPE.APP")), File("QV-PPE.APP", "")}) {
    const Response answer = receiver.Save(Post(page), "a", body, {});
    EXPECT_EQ(Header(answer, "Access-Control-Allow-Origin"), page) << answer.status;
    // Tells caches that the answer depends on the request's Origin, so that one page's copy is not
    // given to another.
    EXPECT_EQ(Header(answer, "Vary"), "Origin");
  }
}

}  // namespace
