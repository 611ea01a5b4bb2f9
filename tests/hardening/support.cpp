/*
 * Runs the application in one of two ways and reports what it left behind. In process, a hook on
 * the DOS layer logs file calls while a callback copies the machine's final state into the result.
 * As a separate process, output goes to scratch files and the exit status is folded into one
 * number. The mount helpers change the file system seen by the calling process, so they belong
 * inside the body given to InPrivateMountNamespace, whose forked child takes those mounts with it
 * when it ends.
 */
#include "tests/hardening/support.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/quorvelin.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "pc/audio.h"
#include "pc/directory_volume.h"
#include "pc/machine.h"
#include "tests/support/fake_audio_output.h"

namespace hardening {

const char* OperationName(pc::DosOperation operation) {
  switch (operation) {
    case pc::DosOperation::Create:
      return "Create";
    case pc::DosOperation::Write:
      return "Write";
    case pc::DosOperation::Close:
      return "Close";
    case pc::DosOperation::Rename:
      return "Rename";
    case pc::DosOperation::Delete:
      return "Delete";
  }
  // Reached just for a value outside the cases above. With no default label in the switch, a
  // compiler can still warn when an enumerator has no case.
  return "?";
}

app::Settings WithMusic() {
  app::Settings settings;
  settings.SoundAnswer = 'Y';
  return settings;
}

InProcessRun RunInProcess(const fs::path& directory, std::string_view script,
                          const std::function<uint16_t(const DosCall&, size_t index)>& fault,
                          const app::Settings& settings) {
  InProcessRun run;
  auto parsed = host::headless::ParseScript(script);
  // A script that does not parse throws here, before any machine exists, so a typo in a test
  // cannot pass for a program failure.
  if (!parsed.error.empty()) throw std::invalid_argument(parsed.error);
  host::headless::HeadlessOptions options;
  options.script = std::move(parsed.items);
  pc::MachineOptions machineOptions;
  machineOptions.volume = std::make_shared<pc::DirectoryVolume>(directory);
  // The call is logged before the fault is asked, so failed calls appear in the list too. The
  // index is the size after the push minus one: the first call gets 0, the third gets 2. Returning
  // 0 lets the operation go ahead, which is also what an empty fault function gives. The lambda
  // holds run and fault by reference, so it must not be used after this function returns.
  machineOptions.hooks.dos.fault = [&](pc::DosOperation op, std::string_view name) {
    run.calls.push_back({op, std::string(name)});
    return fault ? fault(run.calls.back(), run.calls.size() - 1) : uint16_t{0};
  };
  host::headless::RunHeadless(
      options,
      [&](pc::Machine& machine) {
        // The fake output lives on this callback's stack. Its flags and the screen are therefore
        // copied into run first, and the machine's pointer to it is cleared before the callback
        // returns; otherwise the machine would keep a dangling pointer.
        test_support::FakeAudioOutput audio;
        machine.SetAudio(&audio);
        const app::RunResult result = app::RunQuorvelin(machine, settings);
        run.exitCode = result.exitCode;
        run.report = result.report;
        run.unsavedApplication = result.unsavedApplication;
        run.final = machine.Snapshot();
        run.musicStarted = audio.Started();
        run.musicPlaying = audio.Playing();
        machine.SetAudio(nullptr);
        return result.exitCode;
      },
      machineOptions);
  return run;
}

std::string PlainTextScreenProblems(const pc::Picture& picture) {
  std::ostringstream problems;
  if (picture.videoMode != 3) problems << "video mode " << int{picture.videoMode} << "; ";
  if (!picture.displayOn) problems << "display off; ";
  if (picture.startAddress != 0 || picture.rowScan != 0 || picture.panPixels != 0) {
    problems << "scrolled; ";
  }
  const pc::Rgb grey{170, 170, 170}, black{0, 0, 0};
  // Counts the bad cells but describes just the first, with column and row starting at 1, so a
  // garbled screen gives one readable line instead of 2000. The total is added when there is more
  // than one.
  int wrong = 0;
  for (int r = 0; r < pc::Picture::kRows; ++r) {
    for (int c = 0; c < pc::Picture::kColumns; ++c) {
      const pc::PictureCell& cell = picture.At(c, r);
      // Character 0 counts as blank as well as the space. The colours are compared besides the
      // attribute because attribute 0x07 shows as another colour if the palette was changed.
      if ((cell.character != ' ' && cell.character != 0) || cell.attribute != 0x07 ||
          cell.foreground != grey || cell.background != black) {
        // The post-increment makes this true for the first bad cell alone, while still counting
        // the later ones.
        if (wrong++ == 0) {
          problems << "cell " << c + 1 << "," << r + 1 << " is " << int{cell.character} << "/"
                   << int{cell.attribute} << " in " << int{cell.foreground.r} << ","
                   << int{cell.foreground.g} << "," << int{cell.foreground.b} << "; ";
        }
      }
    }
  }
  if (wrong > 1) problems << wrong << " cells not blank; ";
  if (!picture.cursor.visible) problems << "cursor hidden; ";
  return problems.str();
}

std::vector<std::pair<std::string, std::string>> QuietEnvironment(const fs::path& configHome) {
  return {{"XDG_CONFIG_HOME", configHome.string()},
          {"HOME", configHome.string()},
          {"TERM", "xterm-256color"},
          {"SDL_AUDIODRIVER", "dummy"}};
}

BinaryRun RunBinary(const std::vector<std::string>& arguments, const fs::path& directory) {
  TempDirectory scratch("hardening");
  // Output goes to files, not pipes: the parent reads nothing until the child has ended, and a
  // full pipe would block the child for good.
  const fs::path outPath = scratch / "out", errPath = scratch / "err";
  std::vector<std::string> args = {QUORVELIN_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // The pointer arrays point into the strings of args and environment, so neither vector may
  // change once its array is built. Both are finished before the fork, leaving the child little
  // more than system calls to make.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (const auto& [name, value] : QuietEnvironment(scratch.Path())) {
    environment.push_back(name + "=" + value);
  }
  if (const char* path = getenv("PATH")) environment.push_back(std::string("PATH=") + path);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 126 means the child could not be set up, and 127 below that the binary could not be started.
    // _exit skips the exit handlers and stdio buffers inherited from the test process.
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  BinaryRun run;
  int status = 0;
  // Polling with WNOHANG lets a hung program be killed after 60 seconds. It then reports 137,
  // which is 128 + 9 for SIGKILL, so the test fails instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile(outPath).value_or("");
  run.err = ReadFile(errPath).value_or("");
  return run;
}

// The body runs in a forked child, so changes it makes to captured variables are lost to the
// caller; what it has to say must go into problems. The texts come back through a pipe, one per
// line.
std::optional<std::vector<std::string>> InPrivateMountNamespace(
    const std::function<void(std::vector<std::string>& problems)>& body) {
  // Exit status that tells the parent the namespace could not be set up. The body has not run by
  // then, so nullopt never hides a reported problem.
  constexpr int kNotAllowed = 77;
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(report[0]);
    if (unshare(CLONE_NEWNS) != 0) _exit(kNotAllowed);
    // Mounts made here must not propagate back to the parent's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kNotAllowed);
    std::vector<std::string> problems;
    try {
      body(problems);
    } catch (const std::exception& e) {
      problems.push_back(std::string("exception: ") + e.what());
    }
    std::string text;
    for (const auto& p : problems) text += p + '\n';
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
      const ssize_t n = write(report[1], at, left);
      if (n <= 0) break;
      at += n;
      left -= static_cast<size_t>(n);
    }
    _exit(0);
  }
  // The parent must close its copy of the write end, or the read loop below would never see end of
  // file.
  close(report[1]);
  std::string text;
  char buffer[4096];
  // The pipe is drained before waitpid. Waiting first could deadlock: a child with more text than
  // the pipe holds blocks in write and never exits.
  for (;;) {
    const ssize_t n = read(report[0], buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotAllowed) return std::nullopt;
  std::vector<std::string> problems;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) problems.push_back(line);
  // A child killed by a signal may have sent nothing, and an empty list would look like success,
  // so an abnormal end becomes a problem of its own.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    problems.push_back("the namespace child ended abnormally (status " + std::to_string(status) +
                       ")");
  }
  return problems;
}

std::string MountTmpfs(const fs::path& directory, const std::string& options) {
  if (mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    return std::string("mount tmpfs: ") + strerror(errno);
  }
  return {};
}

std::string MakeReadOnly(const fs::path& directory) {
  if (mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return std::string("bind mount: ") + strerror(errno);
  }
  // Linux ignores the read-only flag on the call that creates a bind mount, hence the second call,
  // which remounts it.
  if (mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return std::string("read-only remount: ") + strerror(errno);
  }
  return {};
}

void FillFileSystem(const fs::path& directory, std::string_view name) {
  const fs::path path = directory / std::string(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  // Whole blocks go first for speed, then single bytes take up what a block no longer fits. A file
  // that already has this name is appended to, not replaced.
  static const std::string kBlock(4096, 'F');
  while (write(fd, kBlock.data(), kBlock.size()) > 0) {
  }
  // The last partial page.
  while (write(fd, kBlock.data(), 1) > 0) {
  }
  close(fd);
}

}  // namespace hardening
