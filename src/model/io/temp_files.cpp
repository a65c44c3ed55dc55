/*
 * Tracks temporary files and folders in a fixed table of 64 slots that a SIGINT or SIGTERM handler
 * can walk with system calls only. TempFileGuard claims a free slot under a mutex, copies the path
 * in and publishes it by setting the slot's atomic flag last; the handler removes each flagged
 * path and re-raises the signal. Names from TempFilePattern and TempFolderPattern carry the
 * process id, which RemoveStaleTempFiles parses back to delete leftovers of processes no longer
 * running. StagingFolder makes or checks a user-only folder, and OpenStagingFile creates an
 * unnamed or immediately unlinked file there.
 */
#include "model/io/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace tv {

namespace {

// A guard that finds all slots taken stays unregistered, with slot_ at -1.
constexpr int kSlots = 64;

struct Slot {
  std::atomic<bool> used{false};
  bool folder = false;
  // Fixed size so the handler reads it without allocating; Claim stores only paths whose
  // terminator fits too.
  char path[PATH_MAX];
};

Slot g_slots[kSlots];
std::mutex g_claim;  // taken by threads only, never by the handler

// The files of a folder, then the folder, with system calls only (no
// allocation): the directory is read with getdents64 into a static buffer.
void RemoveFolder(const char* path) {
  // Static rather than allocated, since this runs inside a signal handler.
  alignas(8) static char buf[4096];
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
      // 0 at the end of the directory, negative on error; either ends the reading.
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const char* entry = buf + at;
        uint16_t length;
        std::memcpy(&length, entry + 16, sizeof length);  // d_reclen after d_ino and d_off
        const char* name = entry + 19;                    // after d_type
        // Skips "." and ".."; with flags 0 unlinkat removes only entries that are not folders.
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
          ::unlinkat(fd, name, 0);
        at += length;
      }
    }
    ::close(fd);
  }
  ::rmdir(path);
}

void RemoveAndReraise(int sig) {
  for (Slot& s : g_slots) {
    // Acquire pairs with Claim's release store, so a flagged slot's path and folder fields are
    // complete.
    if (!s.used.load(std::memory_order_acquire)) continue;
    if (s.folder)
      RemoveFolder(s.path);
    else
      ::unlink(s.path);
  }
  // The default action (end the process) with the signal's own status.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallFor(int sig) {
  struct sigaction old {};
  // Reads the current disposition without changing it.
  if (sigaction(sig, nullptr, &old) != 0) return;
  // An ignored signal stays ignored; another handler stays in charge.
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
  struct sigaction sa {};
  sa.sa_handler = RemoveAndReraise;
  sigemptyset(&sa.sa_mask);
  // SA_RESETHAND resets the action to the default on entry to the handler.
  sa.sa_flags = SA_RESETHAND;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallTempFileCleanup() {
  static std::once_flag once;
  // call_once lets concurrent first registrations install the handlers only once.
  std::call_once(once, [] {
    InstallFor(SIGINT);
    InstallFor(SIGTERM);
  });
}

void TempFileGuard::Set(const std::string& path) { Claim(path, false); }
void TempFileGuard::SetFolder(const std::string& path) { Claim(path, true); }

void TempFileGuard::Claim(const std::string& path, bool folder) {
  // A guard holds one slot: a new path first gives up the old one.
  Clear();
  // A path is stored only with its terminator: with PATH_MAX 4096, 4095 characters fit and 4096 do
  // not.
  if (path.empty() || path.size() >= PATH_MAX) return;
  InstallTempFileCleanup();
  std::lock_guard lock(g_claim);
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used.load(std::memory_order_relaxed)) continue;
    // The path and folder flag are written before the release store below sets used, so the
    // handler never sees a flagged slot with a half-copied path.
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].folder = folder;
    g_slots[i].used.store(true, std::memory_order_release);
    slot_ = i;
    return;
  }
}

void TempFileGuard::Clear() {
  if (slot_ < 0) return;
  std::lock_guard lock(g_claim);
  // Only the flag is cleared; the handler skips the slot from then on, and the old path is
  // overwritten by the next claim.
  g_slots[slot_].used.store(false, std::memory_order_release);
  slot_ = -1;
}

int RegisteredTempFiles() {
  int n = 0;
  // Counts flags without the claim mutex, so the figure can lag registrations on other threads.
  for (const Slot& s : g_slots) n += s.used.load(std::memory_order_acquire) ? 1 : 0;
  return n;
}

}  // namespace tv

namespace tv {

namespace {

// "tollvane-<pid>-XXXXXX" with an optional ".tmp": the pid, or 0 for any
// other name.
pid_t OwnerOf(const char* name, bool& folder) {
  static constexpr char kStem[] = "tollvane-";
  const size_t stem = sizeof kStem - 1;
  if (std::strncmp(name, kStem, stem) != 0) return 0;
  const char* p = name + stem;
  long pid = 0;
  // At most 10 digits are read. Example: stem + "123-ab12Cd.tmp" gives 123 with folder false, stem
  // + "123-ab12Cd" gives 123 with folder true, and stem + "12x-..." gives 0.
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && p - digits < 10) pid = pid * 10 + (*p++ - '0');
  if (p == digits || *p != '-' || pid <= 0) return 0;
  ++p;
  // Exactly six letters or digits, the part mkstemps or mkdtemp fills in; a terminator among them
  // fails isalnum, so a shorter name is refused.
  for (int i = 0; i < 6; ++i, ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p))) return 0;
  if (*p == 0) {
    folder = true;
  } else if (std::strcmp(p, ".tmp") == 0) {
    folder = false;
  } else {
    return 0;
  }
  return static_cast<pid_t>(pid);
}

// EPERM means the process exists but belongs to another user, so it counts as running; our own pid
// always counts.
bool Running(pid_t pid) { return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM; }

std::string PrivateFolder(const std::string& path) {
  // An existing folder is accepted here and checked below like a new one.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return "";
  // Not a link, ours, and closed to everyone else.
  struct stat st;
  // lstat, not stat, so a symbolic link at this name is refused instead of followed.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return "";
  // Tightens permissions only when group or others hold any bit.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return "";
  return path + "/";
}

}  // namespace

std::string TempFilePattern() { return "tollvane-" + std::to_string(getpid()) + "-XXXXXX.tmp"; }
std::string TempFolderPattern() { return "tollvane-" + std::to_string(getpid()) + "-XXXXXX"; }

int RemoveStaleTempFiles(const std::string& folder) {
  // Normalised to a trailing slash so entry names can be appended: "" becomes "./", "/tmp" becomes
  // "/tmp/".
  const std::string base = folder.empty()         ? std::string("./")
                           : folder.back() == '/' ? folder
                                                  : folder + "/";
  DIR* dir = opendir(base.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* e = readdir(dir)) {
    bool isFolder = false;
    const pid_t pid = OwnerOf(e->d_name, isFolder);
    // Zero marks a name not shaped by TempFilePattern or TempFolderPattern.
    if (pid == 0 || Running(pid)) continue;
    const std::string path = base + e->d_name;
    struct stat st;
    // lstat again, so a link carrying our name is not followed, and only entries owned by the
    // effective user are removed.
    if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid()) continue;
    std::error_code ec;
    // The name's shape must match the entry's type: a folder-shaped name on a regular file, or the
    // reverse, is left alone.
    if (isFolder && S_ISDIR(st.st_mode)) {
      // remove_all does not follow links out of the folder.
      if (std::filesystem::remove_all(path, ec) > 0 && !ec) ++removed;
    } else if (!isFolder && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  closedir(dir);
  return removed;
}

std::string StagingFolder() {
  // Only an absolute XDG_RUNTIME_DIR is used; an empty or relative value falls back to the
  // temporary folder.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    const std::string f = PrivateFolder(std::string(runtime) + "/tollvane");
    if (!f.empty()) return f;
  }
  const char* t = std::getenv("TMPDIR");
  // Trailing slashes are trimmed below, so "/tmp//" and "/tmp" give the same folder.
  std::string tmp = t && *t == '/' ? t : "/tmp";
  while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
  // The user id in the name keeps users who share one temporary folder apart.
  return PrivateFolder(tmp + "/tollvane-" + std::to_string(geteuid()));
}

int OpenStagingFile(std::string& why) {
  const std::string folder = StagingFolder();
  if (folder.empty()) {
    why = "no private folder for temporary files";
    return -1;
  }
  // O_TMPFILE on a folder path makes a file with no name at all.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // These errors mean the file system or kernel lacks O_TMPFILE; any other error is reported as
  // is.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    why = std::strerror(errno);
    return -1;
  }
  // Without unnamed files: a name that lasts only until the unlink below.
  const std::string pattern = folder + TempFilePattern();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  // The suffix length 4 keeps ".tmp" after the six replaced characters.
  fd = mkstemps(name.data(), 4);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  ::unlink(name.data());
  return fd;
}

// A name for the descriptor under the proc file system, valid only in this process and only while
// fd stays open.
std::string StagingPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace tv
