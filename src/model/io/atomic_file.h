// Saves that never destroy the previous file: write a temporary file in the
// target's folder, flush it, then rename it over the target.
//
// The new file takes the old one's permissions (and its group where the
// owner may set it); a file we may not write is not replaced. A symbolic
// link is replaced by the new file, never written through: the file it
// pointed to stays as it was. Hard links to the old file keep the old data.
// The temporary file is unnamed (O_TMPFILE) where the file system allows,
// so that a killed save leaves nothing; it is named only for the rename, and
// otherwise (or in a private folder) after the process id, so that the next
// save in the folder removes what a killed process left. Its name does not
// grow with the target's, so a target name at the length limit can be saved,
// and it is removed when the program is interrupted (SIGINT/SIGTERM).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "model/io/temp_files.h"

namespace tv {

class AtomicFile {
 public:
  // With `privateFolder` the temporary file lies in a folder of its own
  // beside the target, for writers that make further temporary files next
  // to the one they are given (all of them go when the program is
  // interrupted).
  explicit AtomicFile(std::string target, bool privateFolder = false);
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Opens the temporary file; false with ErrorText() set when the target may
  // not be replaced or the temporary file cannot be made.
  bool Open();
  FILE* Stream() const { return f_; }
  const std::string& TempPath() const { return temp_; }
  // For writers that need the path only (they write by name, perhaps
  // replacing the temporary file): the stream is closed, the file stays.
  void CloseStream();
  // Flushes, syncs, gives the file its permissions and renames it over the
  // target; false (ErrorText() set) leaves the target alone.
  bool Commit();
  void Discard();
  // Why the last Open or Commit failed.
  const std::string& ErrorText() const { return error_; }

 private:
  bool Fail(const std::string& why);
  bool CommitUnnamed();

  std::string target_;
  bool privateFolder_ = false;
  std::string folder_;  // the private folder, while there is one
  std::string temp_;
  std::string error_;
  FILE* f_ = nullptr;
  bool committed_ = false;
  bool unnamed_ = false;    // O_TMPFILE: TempPath() is the descriptor's /proc name
  bool keepOwner_ = false;  // the target existed: carry its mode and group
  mode_t mode_ = 0;
  gid_t group_ = 0;
  TempFileGuard guard_;
};

bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* error = nullptr);

}  // namespace tv
