// The RIZ archive password. Its default keeps archives of other writers of
// the format readable; it is never written to the settings file or a log.
// Precedence: the value the program sets (command line) > the environment
// variable TOLLVANE_RIZ_PASSWORD > the default.
#pragma once
#include <string>

namespace tv {

inline constexpr size_t kMaxRizPasswordLength = 80;

std::string RizPassword();
// "" removes the program's value.
void SetRizPassword(const std::string& password);

}  // namespace tv
