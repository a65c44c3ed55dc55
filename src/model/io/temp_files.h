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

// The names of our temporary files and folders carry the process id:
// "tollvane-<pid>-XXXXXX.tmp" (a file) or "tollvane-<pid>-XXXXXX" (a private
// folder), so that a later run can tell a leftover of a killed process from
// the file of one still running. XXXXXX is left for mkstemps/mkdtemp.
std::string TempFilePattern();
std::string TempFolderPattern();

// Removes from `folder` our temporary files and private folders whose
// process is gone (a kill leaves them); those of running processes stay.
// Returns how many it removed.
int RemoveStaleTempFiles(const std::string& folder);

// A private folder for data that must not outlive the process:
// $XDG_RUNTIME_DIR/tollvane (memory-backed, the user's alone, emptied at
// logout), else <temporary folder>/tollvane-<uid>; made 0700 and checked
// to be ours. "" when neither can be had.
std::string StagingFolder();

// An unnamed file in the staging folder (O_TMPFILE; on a file system
// without it, a file removed as soon as it is made): it vanishes with the
// process however it ends. Returns the descriptor, or -1 with `why` set.
// Other code reaches it by name through StagingPath(fd).
int OpenStagingFile(std::string& why);
std::string StagingPath(int fd);

}  // namespace tv
