#include "model/io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "model/io/paths.h"

namespace tv {

AtomicFile::AtomicFile(std::string target, bool privateFolder)
    : target_(std::move(target)), privateFolder_(privateFolder) {}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(const std::string& why) {
  error_ = why;
  return false;
}

bool AtomicFile::Open() {
  Discard();
  committed_ = false;
  error_.clear();
  keepOwner_ = false;
  // stat follows a link: the permissions of what the name shows are kept.
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail("it is a folder");
    if (!S_ISREG(st.st_mode)) return Fail("it is not a regular file; it is not replaced");
    if (access(target_.c_str(), W_OK) != 0)
      return Fail(errno == EACCES || errno == EROFS
                      ? "the file is write-protected; it is not replaced"
                      : std::strerror(errno));
    keepOwner_ = true;
    mode_ = st.st_mode & 07777;
    group_ = st.st_gid;
  } else if (errno != ENOENT) {
    return Fail(std::strerror(errno));
  }
  int fd = -1;
  if (privateFolder_) {
    std::string pattern = FolderWithSlash(target_) + kTempFilePattern;
    pattern.resize(pattern.size() - 4);  // mkdtemp takes no suffix
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) return Fail(std::strerror(errno));
    folder_ = name.data();
    guard_.SetFolder(folder_);
    temp_ = folder_ + "/file.tmp";
    fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int e = errno;
      Discard();
      return Fail(std::strerror(e));
    }
  } else {
    const std::string pattern = FolderWithSlash(target_) + kTempFilePattern;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    fd = mkstemps(name.data(), 4);
    if (fd < 0) return Fail(std::strerror(errno));
    temp_ = name.data();
    guard_.Set(temp_);
  }
  if (!keepOwner_) {
    // The usual permissions of a new file rather than mkstemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
  }
  f_ = fdopen(fd, "w+b");
  if (!f_) {
    const int e = errno;
    close(fd);
    Discard();
    return Fail(std::strerror(e));
  }
  return true;
}

void AtomicFile::CloseStream() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

bool AtomicFile::Commit() {
  if (temp_.empty()) return Fail("the file was not opened");
  bool ok = true;
  int err = 0;
  if (f_) {
    ok = std::fflush(f_) == 0 && fsync(fileno(f_)) == 0;
    if (!ok) err = errno;
    if (std::fclose(f_) != 0 && ok) ok = false, err = errno;
    f_ = nullptr;
  }
  // By name: a writer may have replaced the file behind the stream.
  if (ok) {
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ok = false, err = errno;
    } else {
      mode_t mode = mode_;
      if (keepOwner_) {
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_gid != group_ &&
            fchown(fd, static_cast<uid_t>(-1), group_) != 0) {
          // The group could not be kept: grant it no more than everyone else.
          mode = (mode & ~mode_t{070}) | (mode & 070 & ((mode & 07) << 3));
        }
      }
      if (fchmod(fd, mode) != 0 || fsync(fd) != 0) ok = false, err = errno;
      close(fd);
    }
  }
  if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    Discard();
    return Fail(std::strerror(err));
  }
  committed_ = true;
  temp_.clear();
  guard_.Clear();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
  return true;
}

void AtomicFile::Discard() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  if (!temp_.empty() && !committed_) unlink(temp_.c_str());
  temp_.clear();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
  guard_.Clear();
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* error) {
  AtomicFile file(path);
  bool ok = file.Open();
  if (ok && size && std::fwrite(data, 1, size, file.Stream()) != size) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  ok = ok && file.Commit();
  if (!ok && error) *error = file.ErrorText();
  return ok;
}

}  // namespace tv
