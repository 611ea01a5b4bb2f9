/*
 * Creates one directory entry of a chosen kind and, separately, turns whatever stands at a path
 * into text that can be compared before and after a run. Creation uses plain POSIX calls, whose
 * failures become exceptions carrying errno, and the shared whole-file writer. Description begins
 * with lstat and keeps no state from creation, so it works on entries made by anyone.
 */
#include "tests/support/name_kinds.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tests/support/temp_directory.h"

namespace test_support {

namespace {

// Reads errno only here, so nothing that can change it may run between the failing call and this
// check.
void Require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

const char* NameKindLabel(NameKindFixture kind) {
  switch (kind) {
    case NameKindFixture::RegularFile:
      return "RegularFile";
    case NameKindFixture::ReadOnlyFile:
      return "ReadOnlyFile";
    case NameKindFixture::LinkToFile:
      return "LinkToFile";
    case NameKindFixture::DanglingLink:
      return "DanglingLink";
    case NameKindFixture::LinkLoop:
      return "LinkLoop";
    case NameKindFixture::Directory:
      return "Directory";
    case NameKindFixture::Fifo:
      return "Fifo";
    case NameKindFixture::Socket:
      return "Socket";
  }
  // An enum class can hold a value outside its enumerators; such a value matches no case and ends
  // up here.
  return "?";
}

void MakeNameOfKind(NameKindFixture kind, const fs::path& directory, const std::string& name,
                    const fs::path& elsewhere) {
  const fs::path path = directory / name;
  switch (kind) {
    case NameKindFixture::RegularFile:
      WriteFile(path, "an earlier application\r\n");
      return;
    case NameKindFixture::ReadOnlyFile:
      WriteFile(path, "a read-only application\r\n");
      // The mode is dropped after the write, since opening a 0444 file for writing would normally
      // be refused.
      Require(chmod(path.c_str(), 0444) == 0, "chmod " + path.string());
      return;
    case NameKindFixture::LinkToFile:
      WriteFile(elsewhere / "target.txt", "the link's target\n");
      // symlink stores the target text as given, so a relative `elsewhere` would be resolved from
      // the link's directory, not from the current one.
      Require(symlink((elsewhere / "target.txt").c_str(), path.c_str()) == 0,
              "symlink " + path.string());
      return;
    case NameKindFixture::DanglingLink:
      Require(symlink((elsewhere / "nowhere" / "x").c_str(), path.c_str()) == 0,
              "symlink " + path.string());
      return;
    case NameKindFixture::LinkLoop:
      // The target is the bare name, resolved in the link's own directory, so it leads back to
      // itself.
      Require(symlink(name.c_str(), path.c_str()) == 0, "symlink " + path.string());
      return;
    case NameKindFixture::Directory:
      Require(mkdir(path.c_str(), 0755) == 0, "mkdir " + path.string());
      WriteFile(path / "inside", "kept");
      return;
    case NameKindFixture::Fifo:
      Require(mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path.string());
      return;
    case NameKindFixture::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // A path as long as sun_path is refused too, because the terminating null needs the last
      // byte.
      if (path.string().size() >= sizeof address.sun_path) {
        throw std::runtime_error("socket path too long: " + path.string());
      }
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      Require(fd >= 0, "socket");
      // bind creates the name in the filesystem, and closing the descriptor does not remove it.
      const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      // close may overwrite errno, so bind's error is kept across it for Require to report.
      const int err = errno;
      close(fd);
      errno = err;
      Require(bound, "bind " + path.string());
      return;
    }
  }
}

std::string DescribeName(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "absent";
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    // readlink adds no terminating null, so the length comes from its result; a failure gives an
    // empty target.
    return "link -> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
  }
  if (S_ISDIR(st.st_mode)) {
    std::string inside;
    // Each name brings its own leading space: one file gives "directory [ inside ]", none gives
    // "directory [ ]".
    for (const std::string& name : Listing(path)) inside += " " + name;
    return "directory [" + inside + " ]";
  }
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISSOCK(st.st_mode)) return "socket";
  // Must come before ReadFile: opening a device or similar entry for reading could block or have
  // effects.
  if (!S_ISREG(st.st_mode)) return "other";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return std::string("file ") + mode + ": " + ReadFile(path).value_or("(unreadable)");
}

}  // namespace test_support
