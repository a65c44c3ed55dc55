// Temporary files removed when the program is interrupted: paths are kept
// in a fixed table that a SIGINT/SIGTERM handler can walk without taking a
// lock or allocating; the handler unlinks them and ends the process with
// the same signal.
#pragma once
#include <string>

namespace tv {

// Installs the handlers once (leaves a signal alone that is ignored, as
// under nohup). Called by the first registration.
void InstallTempFileCleanup();

// Keeps one path registered for its lifetime. A path too long for the table
// or a full table leaves it unregistered (it is still removed normally).
class TempFileGuard {
 public:
  TempFileGuard() = default;
  explicit TempFileGuard(const std::string& path) { Set(path); }
  ~TempFileGuard() { Clear(); }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  void Set(const std::string& path);
  // A private folder: on interruption its files are removed, then the
  // folder (for writers that make temporary files of their own in it).
  void SetFolder(const std::string& path);
  void Clear();

 private:
  void Claim(const std::string& path, bool folder);
  int slot_ = -1;
};

// How many paths are registered now (for tests).
int RegisteredTempFiles();

}  // namespace tv
