#include "model/io/file_status.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tv {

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
  if (stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "the file does not exist" : std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "it is a pipe, device or socket, not a file";
  if (st.st_size == 0) return "the file is empty (0 bytes)";
  return "";
}

}  // namespace tv
