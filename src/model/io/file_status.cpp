#include "model/io/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tv {

namespace {

std::string WhyNot(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "it is a pipe, device or socket, not a file";
  return "";
}

std::string WhyMissing(int e) {
  return e == ENOENT || e == ENOTDIR ? "the file does not exist" : std::strerror(e);
}

}  // namespace

bool IsPlainFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WhyNotReadableFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return WhyMissing(errno);
  if (std::string why = WhyNot(st); !why.empty()) return why;
  if (st.st_size == 0) return "the file is empty (0 bytes)";
  return "";
}

int OpenPlainFile(const std::string& path, std::string& why) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    why = WhyMissing(errno);
    return -1;
  }
  // Opening a device can block or act (a tape rewinds): refuse by name first.
  if (why = WhyNot(st); !why.empty()) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = WhyMissing(errno);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !(why = WhyNot(st)).empty()) {
    if (why.empty()) why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  // Left non-blocking: a disk file reads the same, and a kernel file that
  // would wait for data (under /proc) answers at once instead.
  return fd;
}

}  // namespace tv
