#include "pc/directory_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace pc {

DirectoryVolume::~DirectoryVolume() {
  // Closes the streams that no Close call has taken out of the map.
  for (auto& [number, file] : files_) std::fclose(file);
}

std::filesystem::path DirectoryVolume::Path(std::string_view name) const {
  return directory_ / std::filesystem::path(std::string(name));
}

int DirectoryVolume::Create(std::string_view name, bool exclusive, int& file) {
  // O_EXCL: fail rather than touch anything that is already there (it never follows a link).
  // O_NOFOLLOW: a link of the name is refused, never written through. O_NONBLOCK: a FIFO of the
  // name cannot hold the program in open() until a reader comes.
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (exclusive ? O_EXCL : O_TRUNC);
  const int fd = open(Path(name).c_str(), flags, 0666);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A device or a FIFO that took the open: nothing is written to it.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    close(fd);
    return err;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    const int err = errno;
    close(fd);
    return err;
  }
  file = nextFile_++;
  files_[file] = f;
  return 0;
}

int DirectoryVolume::Write(int file, std::span<const uint8_t> bytes) {
  auto it = files_.find(file);
  if (it == files_.end()) return EBADF;
  // Unbuffered: every write reaches the host, so a full disk shows at once.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), it->second) != bytes.size() ||
      std::fflush(it->second) != 0) {
    // errno was cleared first, so a short write that sets none is reported as a full disk.
    return errno ? errno : ENOSPC;
  }
  return 0;
}

int DirectoryVolume::Close(int file) {
  auto it = files_.find(file);
  if (it == files_.end()) return EBADF;
  std::FILE* f = it->second;
  files_.erase(it);
  errno = 0;
  int synced = 0;
  if (durable_ && (std::fflush(f) != 0 || fsync(fileno(f)) != 0)) synced = errno ? errno : EIO;
  if (std::fclose(f) != 0) return errno ? errno : EIO;
  return synced;
}

int DirectoryVolume::SyncDirectory() const {
  if (!durable_) return 0;
  const int fd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = fsync(fd) != 0 ? errno : 0;
  close(fd);
  return result;
}

int DirectoryVolume::Rename(std::string_view from, std::string_view to) {
  if (std::rename(Path(from).c_str(), Path(to).c_str()) != 0) return errno;
  return SyncDirectory();
}

int DirectoryVolume::Link(std::string_view from, std::string_view to) {
  // A hard link is made only where no name exists yet, atomically.
  if (link(Path(from).c_str(), Path(to).c_str()) != 0) return errno;
  return SyncDirectory();
}

int DirectoryVolume::Delete(std::string_view name) {
  return std::remove(Path(name).c_str()) != 0 ? errno : 0;
}

NameKind DirectoryVolume::Look(std::string_view name) const {
  struct stat st {};
  if (lstat(Path(name).c_str(), &st) != 0) {
    // Gone, or the directory itself cannot be searched: nothing of the name can be reached, and
    // what is tried with it fails with the host's own reason.
    return NameKind::Free;
  }
  if (S_ISLNK(st.st_mode)) return NameKind::Link;
  if (S_ISDIR(st.st_mode)) return NameKind::Directory;
  if (!S_ISREG(st.st_mode)) return NameKind::Other;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? NameKind::ReadOnlyFile
                                                           : NameKind::File;
}

int64_t DirectoryVolume::FreeBytes() const {
  struct statvfs s {};
  if (statvfs(directory_.c_str(), &s) != 0) return -1;
  const uint64_t unit = s.f_frsize ? s.f_frsize : 1;
  constexpr uint64_t kLimit = uint64_t{1} << 62;
  // Dividing the limit avoids overflow in the product: with 4096-byte units, 2^50 blocks or more
  // are reported as 2^62 bytes.
  if (s.f_bavail >= kLimit / unit) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(s.f_bavail * unit);
}

}  // namespace pc
