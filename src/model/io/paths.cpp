/*
 * Takes '/'-separated path strings apart with std::filesystem::path (parent_path, filename,
 * replace_extension). ExtensionStart and LowerExtension work on positions in the original string.
 */
#include "model/io/paths.h"

#include <filesystem>

#include "model/io/text_case.h"

namespace tv {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& path) {
  // parent_path drops the file name and the separators before it but keeps
  // a root ("/a" -> "/").
  return fs::path(path).parent_path().string();
}

std::string FolderWithSlash(const std::string& path) {
  std::string folder = FolderOf(path);
  // Adds the slash only when missing, so the root "/" stays "/" and an empty folder (the current
  // one) stays empty.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string FileNameOnly(const std::string& path) { return fs::path(path).filename().string(); }

std::string FileBaseName(const std::string& path) {
  std::string name = FileNameOnly(path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

size_t ExtensionStart(const std::string& path) {
  // Where the file name starts in path; a dot before it belongs to a folder: "/p.q/r" has name
  // start 5 and its last dot at 2, so the result is 6, the path's size.
  const size_t name = path.size() - FileNameOnly(path).size();
  const size_t dot = path.find_last_of('.');
  return dot == std::string::npos || dot < name ? path.size() : dot;
}

std::string LowerExtension(const std::string& path) {
  return Lower(std::string_view(path).substr(ExtensionStart(path)));
}

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  return fs::path(path).replace_extension(ext).string();
}

}  // namespace tv
