/*
 * Keeps a table of at most 64 temporary paths. A SIGINT or SIGTERM handler unlinks them, then ends
 * the process with that same signal. TempFileGuard::Set copies a path into a free slot under a
 * mutex, then publishes it with a release store of the slot's flag. The handler takes no lock and
 * reads the flags with acquire order.
 */
#include "model/temp_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace tv {

namespace {

constexpr int kSlots = 64;

struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};

Slot g_slots[kSlots];
std::mutex g_claim;  // taken by threads only, never by the handler

void RemoveAndReraise(int sig) {
  for (Slot& s : g_slots)
    if (s.used.load(std::memory_order_acquire)) ::unlink(s.path);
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
  // One-shot: the disposition goes back to default as the handler is entered.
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

void TempFileGuard::Set(const std::string& path) {
  Clear();
  // A path of PATH_MAX bytes or more leaves no room for the terminator, so nothing is registered;
  // the old slot is already freed by Clear.
  if (path.empty() || path.size() >= PATH_MAX) return;
  InstallTempFileCleanup();
  std::lock_guard lock(g_claim);
  // With all 64 slots taken, the path stays unregistered and slot_ stays -1.
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used.load(std::memory_order_relaxed)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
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
