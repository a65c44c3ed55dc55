#include "model/shell/app_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/io/atomic_file.h"
#include "model/io/byte_source.h"
#include "model/io/temp_files.h"

#ifndef TOLLVANE_VERSION_STRING
#define TOLLVANE_VERSION_STRING ""
#endif
// From the installed executable's folder to the data and library folders;
// set by the build from the install directories.
#ifndef TOLLVANE_DATA_FROM_BIN
#define TOLLVANE_DATA_FROM_BIN "../share/tollvane/"
#endif
#ifndef TOLLVANE_LIB_FROM_BIN
#define TOLLVANE_LIB_FROM_BIN "../lib/tollvane/"
#endif

namespace tv {

namespace {

std::string g_exeOverride;
bool g_settingsInWorkFolder = false;

std::string ExecutablePath() {
  if (!g_exeOverride.empty()) return g_exeOverride;
  static const std::string path = [] {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("tollvane") : p.string();
  }();
  return path;
}

}  // namespace

void SetExecutablePathForTesting(const std::string& path) {
  g_exeOverride = path;
  g_settingsInWorkFolder = false;
}

std::string AppName() { return FileBaseName(ExecutablePath()); }

std::string AppPath() {
  const std::string folder = FolderWithSlash(ExecutablePath());
  return folder.empty() ? std::string("./") : folder;
}

bool InstalledLayout() {
  struct stat st;
  const std::string data = AppPath() + TOLLVANE_DATA_FROM_BIN;
  return stat(data.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DataPath() {
  if (!InstalledLayout()) return AppPath();
  std::string p =
      std::filesystem::path(AppPath() + TOLLVANE_DATA_FROM_BIN).lexically_normal().string();
  if (p.back() != '/') p += '/';
  return p;
}

std::string LibraryPath() {
  if (!InstalledLayout()) return AppPath();
  std::string p =
      std::filesystem::path(AppPath() + TOLLVANE_LIB_FROM_BIN).lexically_normal().string();
  if (p.back() != '/') p += '/';
  return p;
}

std::string VersionString() { return TOLLVANE_VERSION_STRING; }

namespace {

std::string WorkFolderPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.local/share";
  }
  if (base.back() != '/') base += '/';
  return base + AppName() + "/";
}

// $XDG_CONFIG_HOME (or ~/.config) + "/" + AppName + "/"; not created.
std::string ConfigFolderPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  if (base.back() != '/') base += '/';
  return base + AppName() + "/";
}

}  // namespace

std::string WorkFolder() {
  const std::string folder = WorkFolderPath();
  ForceFolder(folder);
  return folder;
}

std::string ConfigFolder() { return ConfigFolderPath(); }

std::string FormerSettingsFileName() { return WorkFolderPath() + AppName() + ".ini"; }

namespace {

// Copies `from` to `to` through a temporary name beside `to`, so that a copy
// cut short is never taken for the settings.
bool CopyThroughTemporary(const std::string& from, const std::string& to) {
  std::vector<uint8_t> data;
  std::string why;
  if (!ReadWholeFile(from, data, why)) return false;
  return WriteFileAtomically(to, data.data(), data.size(), &why);
}

}  // namespace

bool MoveFormerSettingsFile() {
  const std::string from = FormerSettingsFileName();
  const std::string to = ConfigFolderPath() + AppName() + ".ini";
  struct stat st;
  if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Once: a settings file at the new place is the user's, never replaced.
  if (lstat(to.c_str(), &st) == 0) return false;
  ForceFolder(ConfigFolderPath());
  // link() refuses an existing name, so a file another run has just put
  // there is kept; the old name goes only once the new one holds the data.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  if (!CopyThroughTemporary(from, to)) return false;
  ::unlink(from.c_str());
  return true;
}

void RemoveStaleTempFilesAtStart() {
  // Where our temporary files live, swept without creating any folder:
  // staging, the temporary folder and the work folder (earlier runs staged
  // there). Folders beside saved files are swept by the next save there.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    RemoveStaleTempFiles(std::string(runtime) + "/tollvane");
  RemoveStaleTempFiles(TempFolder() + "tollvane-" + std::to_string(geteuid()));
  RemoveStaleTempFiles(TempFolder());
  RemoveStaleTempFiles(WorkFolderPath());
}

std::string SettingsFileName() {
  // An installed program's folders belong to the package manager. The
  // folder is made when the file is first written, not when it is named.
  if (g_settingsInWorkFolder || InstalledLayout()) return ConfigFolderPath() + AppName() + ".ini";
  const std::string exe = ExecutablePath();
  return exe.substr(0, ExtensionStart(exe)) + ".ini";
}

void ResolveSettingsFile() {
  g_settingsInWorkFolder = false;
  if (InstalledLayout()) {
    g_settingsInWorkFolder = true;  // see SettingsFileName
    MoveFormerSettingsFile();
    return;
  }
  const std::string beside = SettingsFileName();
  // A test write that leaves no file behind: a missing settings file must
  // stay missing, since its absence selects the built-in start values.
  // Anything but a regular file there (a pipe would stall the open for
  // ever) sends the settings to the work folder.
  struct stat st;
  const bool existed = stat(beside.c_str(), &st) == 0;
  bool ok = !existed || S_ISREG(st.st_mode);
  if (ok) {
    // Appending nothing never truncates; non-blocking in case a pipe appeared.
    const int fd = ::open(beside.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat now;
    ok = fd >= 0 && fstat(fd, &now) == 0 && S_ISREG(now.st_mode);
    if (fd >= 0) ::close(fd);
  }
  if (ok && !existed) ::unlink(beside.c_str());
  if (!ok) {
    g_settingsInWorkFolder = true;
    MoveFormerSettingsFile();
  }
}

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = t && *t ? t : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

void ForceFolder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return;
  struct stat st;
  if (stat(p.c_str(), &st) == 0) return;
  const size_t slash = p.find_last_of('/');
  if (slash != std::string::npos && slash > 0) ForceFolder(p.substr(0, slash));
  mkdir(p.c_str(), 0777);
}

void ListFolderFiles(const std::string& folder, std::vector<std::string>& files) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  files.clear();
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string full = base + e->d_name;
    // Only files: a pipe or device among pictures is no picture (and
    // opening one could wait for ever).
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back(full);
  }
  closedir(dir);
}

bool DeleteFileQuietly(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void SeedFolderFrom(const std::string& shipped, const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::equivalent(shipped, folder, ec)) return;
  std::vector<std::string> mine;
  ListFolderFiles(folder, mine);
  if (!mine.empty()) return;
  std::vector<std::string> files;
  ListFolderFiles(shipped, files);
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  for (const std::string& from : files) {
    const std::string to = base + FileNameOnly(from);
    std::filesystem::copy_file(from, to + ".part",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(to + ".part", to, ec);
    if (ec) std::filesystem::remove(to + ".part", ec);
  }
}

}  // namespace tv
