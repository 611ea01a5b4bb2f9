#include "pc/memory_volume.h"

#include <cerrno>

namespace pc {

int MemoryVolume::Create(std::string_view name, bool exclusive, int& file) {
  auto it = files_.find(name);
  if (it != files_.end()) {
    if (exclusive) return EEXIST;
    used_ -= static_cast<int64_t>(it->second.size());
    it->second.clear();
  } else {
    files_.emplace(std::string(name), std::string());
  }
  file = nextFile_++;
  open_[file] = std::string(name);
  return 0;
}

int MemoryVolume::Write(int file, std::span<const uint8_t> bytes) {
  auto it = open_.find(file);
  if (it == open_.end()) return EBADF;
  // Deleted while open: refused rather than recreated under its old name.
  auto target = files_.find(it->second);
  if (target == files_.end()) return EBADF;
  if (static_cast<int64_t>(bytes.size()) > FreeBytes()) return ENOSPC;
  target->second.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  used_ += static_cast<int64_t>(bytes.size());
  return 0;
}

int MemoryVolume::Close(int file) { return open_.erase(file) != 0 ? 0 : EBADF; }

int MemoryVolume::Rename(std::string_view from, std::string_view to) {
  auto source = files_.find(from);
  if (source == files_.end()) return ENOENT;
  if (from == to) return 0;
  std::string bytes = std::move(source->second);
  files_.erase(source);
  Delete(to);  // a file the rename replaces gives its space back
  files_[std::string(to)] = std::move(bytes);
  // A file open under the old name goes on being written under the new one, as on a host drive.
  for (auto& [file, name] : open_) {
    if (name == from) name = std::string(to);
  }
  return 0;
}

int MemoryVolume::Link(std::string_view from, std::string_view to) {
  auto source = files_.find(from);
  if (source == files_.end()) return ENOENT;
  if (files_.find(to) != files_.end()) return EEXIST;
  // A copy stands for the second name: the caller deletes the first at once.
  if (static_cast<int64_t>(source->second.size()) > FreeBytes()) return ENOSPC;
  used_ += static_cast<int64_t>(source->second.size());
  files_.emplace(std::string(to), source->second);
  return 0;
}

int MemoryVolume::Delete(std::string_view name) {
  auto it = files_.find(name);
  if (it == files_.end()) return ENOENT;
  used_ -= static_cast<int64_t>(it->second.size());
  files_.erase(it);
  return 0;
}

NameKind MemoryVolume::Look(std::string_view name) const {
  return files_.find(name) != files_.end() ? NameKind::File : NameKind::Free;
}

std::optional<std::string> MemoryVolume::Read(std::string_view name) const {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

}  // namespace pc
