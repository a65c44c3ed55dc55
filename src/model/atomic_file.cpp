/*
 * Writes a file through a temporary sibling so the target is replaced whole or not at all. Open
 * creates the temporary with mkstemp beside the target, writes go through Stream, and Commit
 * flushes, syncs, closes and renames it over the target. Discard, run by Open and the destructor,
 * closes and deletes any uncommitted temporary.
 */
#include "model/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tv {

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open() {
  Discard();
  committed_ = false;
  std::vector<char> name(target_.begin(), target_.end());
  const char suffix[] = ".tmp-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);  // includes the terminator
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  temp_ = name.data();
  // Keep the usual permissions of a new file rather than mkstemp's 0600.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  f_ = fdopen(fd, "w+b");
  if (!f_) {
    close(fd);
    unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  return true;
}

bool AtomicFile::Commit() {
  if (!f_) return false;
  bool ok = std::fflush(f_) == 0 && fsync(fileno(f_)) == 0;
  // fclose runs even after a failed flush or sync, so the stream is always released; any failure
  // deletes the temporary and leaves the target as it was.
  ok = (std::fclose(f_) == 0) && ok;
  f_ = nullptr;
  if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0) {
    committed_ = true;
    temp_.clear();
    return true;
  }
  unlink(temp_.c_str());
  temp_.clear();
  return false;
}

void AtomicFile::Discard() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  if (!temp_.empty() && !committed_) unlink(temp_.c_str());
  temp_.clear();
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  AtomicFile file(path);
  if (!file.Open()) return false;
  // On a short write the destructor discards the temporary; a size of 0 commits an empty file.
  if (size && std::fwrite(data, 1, size, file.Stream()) != size) return false;
  return file.Commit();
}

}  // namespace tv
