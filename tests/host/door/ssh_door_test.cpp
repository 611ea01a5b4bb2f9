// The door behind a real OpenSSH server, set up as the README's recipe says: sshd on 127.0.0.1
// with its own configuration and host key, a test user whose Match block forces the door's SSH
// wrapper, key authentication only. `ssh -tt` from a pseudo-terminal with a UTF-8 locale types a
// whole application; the file in the save directory must be the golden file byte for byte, in an
// 80x25 and an 80x24 terminal. Needs root (the user is created and removed by the test); skipped
// with a message otherwise. Every wait is for what the caller's screen shows or for an exit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/terminal/vterm_screen.h"
#include "tests/support/temp_directory.h"
#include "tools/ptyharness/pty_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::TempDirectory;

constexpr const char* kSshd = "/usr/sbin/sshd";

// Runs `argv` to its end; its exit code (-1 when it could not run) and, with `out`, its output.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
  std::string got;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0)
    got.append(buffer, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = got;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    close(s);
    return -1;
  }
  close(s);
  return ntohs(a.sin_port);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A board reached over OpenSSH: the user, the keys, sshd's configuration and the server itself,
// all removed again when it goes.
class SshBoard {
 public:
  SshBoard() {
    fs::permissions(dir_.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    user_ = "qvdoor" + std::to_string(getpid() % 100000);
    Run({"userdel", user_});  // one a killed run left behind
    std::string out;
    // '*': no password can log in, yet the account is not locked (sshd refuses locked ones).
    if (Run({"useradd", "--no-create-home", "--home-dir", (dir_ / "home").string(), "--shell",
             "/bin/sh", "--password", "*", user_},
            &out) != 0) {
      error_ = "useradd failed: " + out;
      return;
    }
    userMade_ = true;
    const passwd* pw = getpwnam(user_.c_str());
    if (!pw) {
      error_ = "no such user after useradd";
      return;
    }
    for (const char* d : {"save", "nodes", "home"}) {
      fs::create_directory(dir_ / d);
      if (chown((dir_ / d).c_str(), pw->pw_uid, pw->pw_gid) != 0) error_ = "chown failed";
    }
    fs::create_directories("/run/sshd");  // sshd's privilege separation directory
    for (const char* key : {"host_key", "caller_key"}) {
      if (Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (dir_ / key).string()}, &out) !=
          0) {
        error_ = "ssh-keygen failed: " + out;
        return;
      }
    }
    fs::copy_file(dir_ / "caller_key.pub", dir_ / "authorized_keys");
    port_ = FreePort();
    const fs::path wrapper = fs::path(SOURCE_DIR) / "tools/door-ssh-wrapper.sh";
    std::ofstream config(dir_ / "sshd_config");
    config << "Port " << port_ << "\n"
           << "ListenAddress 127.0.0.1\n"
           << "HostKey " << (dir_ / "host_key").string() << "\n"
           << "PidFile " << (dir_ / "sshd.pid").string() << "\n"
           << "AuthorizedKeysFile " << (dir_ / "authorized_keys").string() << "\n"
           << "StrictModes no\n"
           << "PasswordAuthentication no\n"
           << "KbdInteractiveAuthentication no\n"
           << "PubkeyAuthentication yes\n"
           << "UsePAM no\n"
           << "AllowUsers " << user_ << "\n"
           << "Match User " << user_ << "\n"
           << "  ForceCommand " << wrapper.string() << " " << QUORVELIN << " "
           << (dir_ / "save").string() << " " << (dir_ / "nodes").string() << "\n"
           << "  PermitTTY yes\n"
           << "  AllowTcpForwarding no\n"
           << "  X11Forwarding no\n";
    config.close();
    StartServer();
  }
  ~SshBoard() {
    if (sshd_ > 0) {
      kill(sshd_, SIGTERM);
      waitpid(sshd_, nullptr, 0);
    }
    if (userMade_) Run({"userdel", user_});
  }
  SshBoard(const SshBoard&) = delete;
  SshBoard& operator=(const SshBoard&) = delete;

  const std::string& Error() const { return error_; }
  fs::path SaveDir() const { return dir_ / "save"; }
  fs::path NodeDir() const { return dir_ / "nodes"; }

  // The caller's command: ssh with a terminal forced, the test's key, no questions.
  std::vector<std::string> Ssh() const {
    return {"ssh",
            "-tt",
            "-p",
            std::to_string(port_),
            "-i",
            (dir_ / "caller_key").string(),
            "-o",
            "IdentitiesOnly=yes",
            "-o",
            "BatchMode=yes",
            "-o",
            "StrictHostKeyChecking=no",
            "-o",
            "UserKnownHostsFile=" + (dir_ / "known_hosts").string(),
            "-o",
            "LogLevel=ERROR",
            "-F",
            "/dev/null",
            user_ + "@127.0.0.1"};
  }

 private:
  void StartServer() {
    const std::string config = (dir_ / "sshd_config").string();
    const std::string log = (dir_ / "sshd.log").string();
    sshd_ = fork();
    if (sshd_ == 0) {
      execl(kSshd, kSshd, "-D", "-f", config.c_str(), "-E", log.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until its log says it listens, or it has ended.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (ReadAll(log).find("Server listening") == std::string::npos) {
      if (waitpid(sshd_, nullptr, WNOHANG) == sshd_) {
        sshd_ = -1;
        break;
      }
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(20ms);  // nothing to wait on for a file's next line
    }
    if (ReadAll(log).find("Server listening") == std::string::npos) {
      error_ = "sshd did not start: " + ReadAll(log);
    }
  }

  TempDirectory dir_{"ssh"};
  std::string user_;
  bool userMade_ = false;
  int port_ = -1;
  pid_t sshd_ = -1;
  std::string error_;
};

struct Caller {
  explicit Caller(const SshBoard& board, int screenRows) : rows(screenRows) {
    tools::ptyharness::PtyOptions options;
    options.rows = screenRows;
    options.setEnvironment = {
        {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    pty = std::make_unique<tools::ptyharness::PtySession>(board.Ssh(), options);
  }
  std::string Dump() const {
    terminal_test::VtermScreen vt(80, rows);
    vt.Feed(pty->Output());
    std::string s;
    for (int y = 0; y < rows; ++y) s += vt.RowText(y) + "\n";
    return s;
  }
  bool Shows(std::string_view text) const {
    terminal_test::VtermScreen vt(80, rows);
    vt.Feed(pty->Output());
    for (int y = 0; y < rows; ++y) {
      if (vt.RowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool WaitFor(std::string_view text) {
    const bool shown = pty->WaitFor([&](std::string_view) { return Shows(text); }, 30s);
    if (!shown) ADD_FAILURE() << "never shown: " << text << "\n" << Dump();
    return shown;
  }
  int rows;
  std::unique_ptr<tools::ptyharness::PtySession> pty;
};

class DoorOverSsh : public ::testing::TestWithParam<int> {};

TEST_P(DoorOverSsh, AWholeApplicationIsSavedAsTheGoldenFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the test creates and removes a user for sshd";
  if (access(kSshd, X_OK) != 0) GTEST_SKIP() << "no " << kSshd << " (openssh-server)";
  const int rows = GetParam();
  SshBoard board;
  ASSERT_EQ(board.Error(), "");
  Caller caller(board, rows);
  ASSERT_TRUE(caller.WaitFor("3. Coder"));
  EXPECT_TRUE(caller.Shows("─")) << "UTF-8 box drawing";
  caller.pty->Type("3");
  ASSERT_TRUE(caller.WaitFor("F10 When Done"));
  // The Handle comes with the login name as the alias: erased first.
  const std::string erase(16, '\x7f');
  const std::string enter = "\r";
  const std::string longAnswer =
      "Runs the Nodeworks BBS, 3 nodes, area (555), affils Quorvelin and Nullspace!";
  caller.pty->Type(erase + "Null Pointer" + enter + "Ilo Tann" + enter + "-5" + enter + enter +
                   enter + enter + "2400 baud" + enter + "Amiga 500" + enter + "None" + enter +
                   "Lumetra" + enter + "Pascal, asm" + enter + "6" + enter + "Trainers, a tracker" +
                   enter + "Intros" + enter + longAnswer + "\x1b[21~");
  ASSERT_TRUE(caller.WaitFor("Letter Abbreviation"));
  caller.pty->Type("Abc" + enter);
  ASSERT_TRUE(caller.WaitFor("Saved As ABC-CODE.APP"));
  caller.pty->Type("x");
  EXPECT_EQ(caller.pty->WaitExit(30s), 0) << caller.Dump();

  EXPECT_EQ(test_support::Listing(board.SaveDir()), std::vector<std::string>{"ABC-CODE.APP"});
  EXPECT_EQ(ReadAll(board.SaveDir() / "ABC-CODE.APP"),
            ReadAll(fs::path(APP_GOLDEN_DIR) / "ABC-CODE.APP"));
  // The session's drop file went with it; only the node's lock is left.
  EXPECT_EQ(test_support::Listing(board.NodeDir()), std::vector<std::string>{"node1.lock"});
}

INSTANTIATE_TEST_SUITE_P(Rows, DoorOverSsh, ::testing::Values(25, 24),
                         [](const auto& test) { return "80x" + std::to_string(test.param); });

}  // namespace
