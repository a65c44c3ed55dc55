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
  const std::string folder = FolderWithSlash(target_);
  // Leftovers of earlier runs that were killed while saving here.
  RemoveStaleTempFiles(folder);
  int fd = -1;
  if (privateFolder_) {
    const std::string pattern = folder + TempFolderPattern();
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
    // An unnamed file in the target's folder: a kill before the commit
    // leaves nothing. It gets a name only for the moment of the rename.
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      temp_ = StagingPath(fd);
      unnamed_ = true;
      if (access(temp_.c_str(), R_OK) != 0) {  // no /proc: the name is needed
        ::close(fd);
        fd = -1;
        temp_.clear();
        unnamed_ = false;
      }
    }
    if (fd < 0) {
      const std::string pattern = folder + TempFilePattern();
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back(0);
      fd = mkstemps(name.data(), 4);
      if (fd < 0) return Fail(std::strerror(errno));
      temp_ = name.data();
      guard_.Set(temp_);
    }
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
  if (unnamed_) return CommitUnnamed();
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

bool AtomicFile::CommitUnnamed() {
  int err = 0;
  bool ok = std::fflush(f_) == 0;
  const int fd = fileno(f_);
  mode_t mode = mode_;
  if (ok && keepOwner_) {
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_gid != group_ &&
        fchown(fd, static_cast<uid_t>(-1), group_) != 0) {
      // The group could not be kept: grant it no more than everyone else.
      mode = (mode & ~mode_t{070}) | (mode & 070 & ((mode & 07) << 3));
    }
  }
  ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (!ok) err = errno;
  // A name beside the target (a rename cannot take an unnamed file), then
  // the rename over it; only a kill between the two leaves the name, which
  // the next save in this folder removes.
  std::string named;
  const std::string pattern = FolderWithSlash(target_) + TempFilePattern();
  for (unsigned attempt = 0; ok && named.empty(); ++attempt) {
    std::string name = pattern;
    const size_t x = name.rfind("XXXXXX");
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t r = (static_cast<uint64_t>(std::rand()) << 20) ^ static_cast<uint64_t>(attempt) ^
                 static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this));
    for (size_t i = 0; i < 6; ++i, r /= 36) name[x + i] = kDigits[r % 36];
    if (linkat(AT_FDCWD, temp_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      named = name;
      guard_.Set(named);
    } else if (errno != EEXIST || attempt > 100) {
      ok = false, err = errno;
    }
  }
  if (ok && std::rename(named.c_str(), target_.c_str()) != 0) ok = false, err = errno;
  if (!ok && !named.empty()) ::unlink(named.c_str());
  guard_.Clear();
  std::fclose(f_);
  f_ = nullptr;
  temp_.clear();
  unnamed_ = false;
  if (!ok) return Fail(std::strerror(err));
  committed_ = true;
  return true;
}

void AtomicFile::Discard() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  // An unnamed file went with its descriptor.
  if (!temp_.empty() && !committed_ && !unnamed_) unlink(temp_.c_str());
  unnamed_ = false;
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
