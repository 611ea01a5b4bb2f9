#pragma once
// Every kind of thing a name in a directory can stand for, made on demand, and a description of
// what a name stands for that tells them all apart: for tests that a program treats each as it
// must and leaves it as it was.

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

namespace fs = std::filesystem;

enum class NameKindFixture {
  RegularFile,
  ReadOnlyFile,  // no write permission bit
  LinkToFile,    // a symbolic link to a regular file elsewhere
  DanglingLink,  // a symbolic link to a path that does not exist
  LinkLoop,      // a symbolic link to itself
  Directory,     // with a file inside
  Fifo,
  Socket,  // a listening Unix socket's name (the socket itself closed)
};
const char* NameKindLabel(NameKindFixture kind);

// Makes `directory`/`name` of that kind. A link to a file points at `elsewhere`/target.txt,
// which it creates; a dangling link at `elsewhere`/nowhere/x. Throws std::runtime_error when the
// system refuses.
void MakeNameOfKind(NameKindFixture kind, const fs::path& directory, const std::string& name,
                    const fs::path& elsewhere);

// What `path` stands for, never following a link: "absent", "file 0444: <bytes>",
// "link -> <target>", "directory [inside]", "fifo", "socket", "other". Equal descriptions before
// and after a run mean the run left it alone.
std::string DescribeName(const fs::path& path);

}  // namespace test_support
