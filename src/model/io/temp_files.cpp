#include "model/io/temp_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace tv {

namespace {

constexpr int kSlots = 64;

struct Slot {
  std::atomic<bool> used{false};
  bool folder = false;
  char path[PATH_MAX];
};

Slot g_slots[kSlots];
std::mutex g_claim;  // taken by threads only, never by the handler

// The files of a folder, then the folder, with system calls only (no
// allocation): the directory is read with getdents64 into a static buffer.
void RemoveFolder(const char* path) {
  alignas(8) static char buf[4096];
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const char* entry = buf + at;
        uint16_t length;
        std::memcpy(&length, entry + 16, sizeof length);  // d_reclen after d_ino and d_off
        const char* name = entry + 19;                    // after d_type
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
  if (sigaction(sig, nullptr, &old) != 0) return;
  // An ignored signal stays ignored; another handler stays in charge.
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
  struct sigaction sa {};
  sa.sa_handler = RemoveAndReraise;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallTempFileCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    InstallFor(SIGINT);
    InstallFor(SIGTERM);
  });
}

void TempFileGuard::Set(const std::string& path) { Claim(path, false); }
void TempFileGuard::SetFolder(const std::string& path) { Claim(path, true); }

void TempFileGuard::Claim(const std::string& path, bool folder) {
  Clear();
  if (path.empty() || path.size() >= PATH_MAX) return;
  InstallTempFileCleanup();
  std::lock_guard lock(g_claim);
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used.load(std::memory_order_relaxed)) continue;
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
  g_slots[slot_].used.store(false, std::memory_order_release);
  slot_ = -1;
}

int RegisteredTempFiles() {
  int n = 0;
  for (const Slot& s : g_slots) n += s.used.load(std::memory_order_acquire) ? 1 : 0;
  return n;
}

}  // namespace tv
