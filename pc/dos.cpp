#include "pc/dos.h"

#include <cerrno>
#include <cstring>

#include "pc/directory_volume.h"

namespace pc {

std::string_view DosErrorName(uint16_t error) {
  switch (error) {
    case dos_error::kNone:
      return "No error";
    case dos_error::kFileNotFound:
      return "File not found";
    case dos_error::kPathNotFound:
      return "Path not found";
    case dos_error::kTooManyOpenFiles:
      return "Too many open files";
    case dos_error::kAccessDenied:
      return "File access denied";
    case dos_error::kInvalidHandle:
      return "Invalid file handle";
    case dos_error::kDiskWriteError:
      return "Disk write error";
    case dos_error::kWriteProtected:
      return "Disk is write-protected";
    default:
      return "I/O error";
  }
}

uint16_t DosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return dos_error::kNone;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return dos_error::kAccessDenied;
    case EEXIST:
      return dos_error::kFileExists;
    case EROFS:
      return dos_error::kWriteProtected;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EBADF:
      return dos_error::kInvalidHandle;
    default:
      return dos_error::kDiskWriteError;  // ENOSPC, EDQUOT, EFBIG, EIO ...
  }
}

Dos::Dos(std::filesystem::path directory, DosHooks hooks)
    : Dos(std::make_shared<DirectoryVolume>(std::move(directory)), std::move(hooks)) {}

Dos::Dos(std::shared_ptr<Volume> volume, DosHooks hooks)
    : volume_(std::move(volume)), hooks_(std::move(hooks)) {}

bool Dos::Plain(std::string_view name) {
  // Only plain names in the current directory: no separators, drives, or parent references,
  // whatever a caller passes in.
  return !(name.empty() || name == "." || name == ".." ||
           name.find_first_of("/\\:") != std::string_view::npos ||
           name.find('\0') != std::string_view::npos);
}

uint16_t Dos::Injected(DosOperation operation, std::string_view name) {
  if (!hooks_.fault) return dos_error::kNone;
  const uint16_t error = hooks_.fault(operation, name);
  if (error != dos_error::kNone) hostReason_ = "injected fault";
  return error;
}

uint16_t Dos::RefuseUnreplaceable(std::string_view what, std::string_view name) {
  const char* why = nullptr;
  switch (volume_->Look(name)) {
    case NameKind::Free:
    case NameKind::File:
      return dos_error::kNone;
    case NameKind::ReadOnlyFile:
      why = "the file is read-only";
      break;
    case NameKind::Link:
      why = "it is a symbolic link, which is neither written through nor replaced";
      break;
    case NameKind::Directory:
      why = std::strerror(EISDIR);
      break;
    case NameKind::Other:
      why = "it is not a regular file (a FIFO, a socket or a device)";
      break;
  }
  hostReason_ = std::string(what) + " " + std::string(name) + ": " + why;
  return dos_error::kAccessDenied;
}

uint16_t Dos::Fail(int err, std::string_view what, std::string_view name) {
  hostReason_ = std::string(what) + " " + std::string(name) + ": " + std::strerror(err);
  return DosErrorFromErrno(err);
}

uint16_t Dos::Create(std::string_view name, int& handle) { return Open(name, handle, false); }

uint16_t Dos::CreateNew(std::string_view name, int& handle) { return Open(name, handle, true); }

uint16_t Dos::Open(std::string_view name, int& handle, bool exclusive) {
  if (uint16_t e = Injected(DosOperation::Create, name)) return e;
  if (!Plain(name)) {
    hostReason_ = "not a plain file name: " + std::string(name);
    return dos_error::kPathNotFound;
  }
  if (files_.size() >= 15) return Fail(EMFILE, "create", name);
  // DOS refuses to create over a read-only file (the host would not stop root); nothing but a
  // regular file is ever opened for writing.
  if (!exclusive) {
    if (uint16_t e = RefuseUnreplaceable("create", name)) return e;
  }
  int file = -1;
  if (int err = volume_->Create(name, exclusive, file)) return Fail(err, "create", name);
  handle = nextHandle_++;
  files_[handle] = {file, std::string(name)};
  return dos_error::kNone;
}

uint16_t Dos::Write(int handle, std::span<const uint8_t> bytes) {
  auto it = files_.find(handle);
  if (it == files_.end()) {
    hostReason_ = "write to a file that is not open";
    return dos_error::kInvalidHandle;
  }
  if (uint16_t e = Injected(DosOperation::Write, it->second.name)) return e;
  if (bytes.empty()) return dos_error::kNone;
  // Unbuffered at the DOS level: every write reaches the volume, so a full disk shows at once.
  if (int err = volume_->Write(it->second.file, bytes)) return Fail(err, "write", it->second.name);
  return dos_error::kNone;
}

uint16_t Dos::Close(int handle) {
  auto it = files_.find(handle);
  if (it == files_.end()) {
    hostReason_ = "close of a file that is not open";
    return dos_error::kInvalidHandle;
  }
  OpenFile file = it->second;
  files_.erase(it);
  if (uint16_t e = Injected(DosOperation::Close, file.name)) {
    volume_->Close(file.file);
    return e;
  }
  if (int err = volume_->Close(file.file)) return Fail(err, "close", file.name);
  return dos_error::kNone;
}

uint16_t Dos::Rename(std::string_view from, std::string_view to) { return Move(from, to, true); }

uint16_t Dos::RenameNew(std::string_view from, std::string_view to) {
  return Move(from, to, false);
}

uint16_t Dos::Move(std::string_view from, std::string_view to, bool replace) {
  const uint16_t error = MoveFile(from, to, replace);
  if (error == dos_error::kNone && hooks_.renamed) hooks_.renamed(to);
  return error;
}

uint16_t Dos::MoveFile(std::string_view from, std::string_view to, bool replace) {
  if (uint16_t e = Injected(DosOperation::Rename, to)) return e;
  if (!Plain(from) || !Plain(to)) {
    hostReason_ = "not a plain file name";
    return dos_error::kPathNotFound;
  }
  if (replace) {
    // Replacing is creating the target anew, which DOS refuses for a read-only file.
    if (uint16_t e = RefuseUnreplaceable("rename to", to)) return e;
    if (int err = volume_->Rename(from, to)) return Fail(err, "rename to", to);
    return dos_error::kNone;
  }
  // The second name is given only where no name exists yet, atomically; then the old name goes.
  if (int err = volume_->Link(from, to)) return Fail(err, "rename to", to);
  if (int err = volume_->Delete(from)) return Fail(err, "rename from", from);
  return dos_error::kNone;
}

uint16_t Dos::Delete(std::string_view name) {
  if (uint16_t e = Injected(DosOperation::Delete, name)) return e;
  if (!Plain(name)) return dos_error::kPathNotFound;
  if (int err = volume_->Delete(name)) return Fail(err, "delete", name);
  return dos_error::kNone;
}

NameKind Dos::Look(std::string_view name) const {
  return Plain(name) ? volume_->Look(name) : NameKind::Free;
}

int64_t Dos::DiskFree() const {
  if (diskFreeOverride) return *diskFreeOverride;
  const int64_t free = volume_->FreeBytes();
  constexpr int64_t kMax = int64_t{65535} * 32768;
  return free < kMax ? free : kMax;
}

void Dos::Interrupt(Registers& r, const std::function<uint32_t(uint8_t)>& vectors) {
  switch (r.AH()) {
    case 0x2B: {  // set date: CX year, DH month, DL day; AL = 0 accepted, FFh refused
      const int year = r.CX, month = r.DH(), day = r.DL();
      static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      const bool ok = year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
                      day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
      // The virtual PC keeps the host's date; an accepted date is not applied.
      r.SetAL(ok ? 0x00 : 0xFF);
      return;
    }
    case 0x30:  // version: DOS 6.22
      r.AX = 0x1606;
      r.BX = 0x0000;
      r.CX = 0x0000;
      return;
    case 0x33:  // Ctrl-Break flag: AL = 0 get (DL), 1 set from DL
      if (r.AL() == 0)
        r.SetDL(breakChecking_ ? 1 : 0);
      else if (r.AL() == 1)
        breakChecking_ = r.DL() != 0;
      return;
    case 0x35: {  // get vector AL: ES:BX
      const uint32_t v = vectors(r.AL());
      r.BX = static_cast<uint16_t>(v);
      r.ES = static_cast<uint16_t>(v >> 16);
      return;
    }
    case 0x36: {  // free space: AX sectors/cluster, BX free clusters, CX bytes/sector, DX total
      const int64_t free = DiskFree();
      if (free < 0) {
        r.AX = 0xFFFF;
        return;
      }
      r.AX = 64;
      r.CX = 512;
      r.BX = static_cast<uint16_t>(free / 32768);
      r.DX = 0xFFFF;
      return;
    }
    default:
      return;  // unsupported functions leave the registers alone, as F4h does under plain DOS
  }
}

}  // namespace pc
