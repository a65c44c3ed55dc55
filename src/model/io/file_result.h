// The result of an expected file operation: success, or a message that names
// the operation and the file. The Boolean results of the public operations
// are derived from it at the boundary.
#pragma once
#include <string>
#include <utility>

namespace tv {

class FileResult {
 public:
  FileResult() = default;  // success
  static FileResult Fail(std::string message) {
    FileResult r;
    r.ok_ = false;
    r.message_ = std::move(message);
    return r;
  }
  bool Ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& Message() const { return message_; }

 private:
  bool ok_ = true;
  std::string message_;
};

// "<operation> "<path>": <detail>" — the one shape of every file error text.
inline std::string FileErrorText(const std::string& operation, const std::string& path,
                                 const std::string& detail) {
  return operation + " \"" + path + "\": " + detail;
}

// The Boolean form of a result for the Boolean interfaces: the
// message (empty on success) goes to the caller's LastError.
inline bool KeepResult(std::string& lastError, const FileResult& r) {
  lastError = r.Message();
  return r.Ok();
}

}  // namespace tv
