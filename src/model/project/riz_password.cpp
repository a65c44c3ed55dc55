/*
 * Looks up the RIZ archive password: the program's own value (held under a mutex) first, then a
 * non-empty environment variable, then the built-in default, so an empty program value counts as
 * unset.
 */
#include "model/project/riz_password.h"

#include <cstdlib>
#include <mutex>

namespace tv {

namespace {
constexpr char kDefaultRizPassword[] = "WexPolaRunGim";
std::mutex g_lock;
std::string g_password;
}  // namespace

std::string RizPassword() {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_password.empty()) return g_password;
  }
  if (const char* env = std::getenv("TOLLVANE_RIZ_PASSWORD"); env && *env) return env;
  return kDefaultRizPassword;
}

void SetRizPassword(const std::string& password) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_password = password;
}

}  // namespace tv
