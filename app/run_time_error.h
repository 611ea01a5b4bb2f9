#pragma once
// The run-time library's input/output error: ends the program with a report and the error number
// as exit code.

#include <stdexcept>
#include <string>

namespace app {

class RunTimeError : public std::runtime_error {
 public:
  // `unsaved`: the bytes of the file that could not be written, for the user to save by hand;
  // `unsavedName`: the DOS name it was to have.
  RunTimeError(int code, const std::string& report, std::string unsaved = {},
               std::string unsavedName = {})
      : std::runtime_error(report),
        code_(code),
        unsaved_(std::move(unsaved)),
        unsavedName_(std::move(unsavedName)) {}
  int Code() const { return code_; }
  const std::string& Unsaved() const { return unsaved_; }
  const std::string& UnsavedName() const { return unsavedName_; }

 private:
  int code_;
  std::string unsaved_;
  std::string unsavedName_;
};

}  // namespace app
