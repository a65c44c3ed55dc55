/*
 * Keeps the eight step-and-repeat values in one INI section, either in a ".StRt" file or in the
 * settings store. The kKeys table drives the defaults, the reading and the writing, in one key
 * order, reaching each field through a member pointer. Loading first checks the path (it must
 * exist, be a regular file, be small and open), then lets IniSettings read it. ReadKeys checks
 * every value into a copy and hands it over only when all eight pass. Both writers store the
 * counts as at least 1.
 */
#include "model/shell/step_repeat_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "model/io/atomic_file.h"
#include "model/io/file_status.h"
#include "model/io/paths.h"
#include "model/shell/ini_settings.h"

namespace tv {

namespace {

// The keys in their written order, with the field, the default and the range.
struct KeyInfo {
  const char* key;
  // The member pointer lets one loop read or write any of the fields.
  int32_t StepRepeatValues::*field;
  int32_t fallback;
  bool count;  // XNum / YNum: stored as max(1, value), at most kStepRepeatMaxCount
};

// The order here is the order the keys are written in, and the fallbacks are StepRepeatDefaults.
constexpr KeyInfo kKeys[] = {
    {"SRThumbW", &StepRepeatValues::ThumbW, 800, false},
    {"SrThumbH", &StepRepeatValues::ThumbH, 800, false},
    {"SrLeft", &StepRepeatValues::Left, 0, false},
    {"SrTop", &StepRepeatValues::Top, 0, false},
    {"SrSpX", &StepRepeatValues::SpaceX, 10, false},
    {"SrSpY", &StepRepeatValues::SpaceY, 10, false},
    {"SRXNum", &StepRepeatValues::XNum, 1, true},
    {"SRYNum", &StepRepeatValues::YNum, 1, true},
};

// A settings file and a .StRt file are small; anything larger is not one.
constexpr off_t kMaxFileBytes = 64 * 1024;

std::optional<int64_t> ParseDecimal(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  // With at most 12 characters after the sign, any accepted value is at most 999999999999, so v
  // fits in 64 bits.
  if (i >= s.size() || s.size() - i > 12) return std::nullopt;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, 10);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return neg ? -v : v;
}

// Reads all eight keys; an empty string means success, else the reason.
std::string ReadKeys(const SettingsStore& store, StepRepeatValues& out) {
  // The values are built in a copy, so an error leaves `out` untouched.
  StepRepeatValues v;
  for (const KeyInfo& k : kKeys) {
    // A missing key takes its default and is not an error.
    if (!store.HasKey(kStepRepeatSection, k.key)) {
      v.*k.field = k.fallback;
      continue;
    }
    const std::string text = store.ReadString(kStepRepeatSection, k.key, "");
    const std::optional<int64_t> n = ParseDecimal(text);
    // Only the first 40 characters of the value appear in a message.
    const std::string what = std::string(k.key) + "=" + text.substr(0, 40);
    if (!n) return "\"" + what + "\" is not a whole number";
    if (k.count) {
      // A count above 60 is refused, and any lower one, negatives included, becomes at least 1. A
      // length must lie in 0..65535.
      if (*n > kStepRepeatMaxCount)
        return "\"" + what + "\" is more than " + std::to_string(kStepRepeatMaxCount) + " cells";
      v.*k.field = static_cast<int32_t>(std::max<int64_t>(1, *n));
    } else {
      if (*n < 0 || *n > kStepRepeatMaxLength)
        return "\"" + what + "\" is outside 0.." + std::to_string(kStepRepeatMaxLength);
      v.*k.field = static_cast<int32_t>(*n);
    }
  }
  out = v;
  return {};
}

}  // namespace

StepRepeatValues StepRepeatDefaults() {
  StepRepeatValues v;
  for (const KeyInfo& k : kKeys) v.*k.field = k.fallback;
  return v;
}

FileResult LoadStepRepeatFile(const std::string& path, StepRepeatValues& values) {
  static const char* kOp = "Open Step_Repeat File";
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // A missing file leaves `values` as it was and reports success.
    if (errno == ENOENT) return {};
    return FileResult::Fail(FileErrorText(kOp, path, std::strerror(errno)));
  }
  if (!S_ISREG(st.st_mode)) return FileResult::Fail(FileErrorText(kOp, path, "not a file"));
  if (st.st_size > kMaxFileBytes)
    return FileResult::Fail(FileErrorText(kOp, path, "too large for a step-and-repeat file"));
  std::string refused;
  // Opening the file once only checks that it may be opened and collects the reason if not. The
  // descriptor is closed before IniSettings reads the path.
  if (const int fd = OpenPlainFile(path, refused); fd >= 0)
    ::close(fd);
  else
    return FileResult::Fail(FileErrorText(kOp, path, refused));
  const IniSettings ini(path);
  const std::string why = ReadKeys(ini, values);
  if (!why.empty()) return FileResult::Fail(FileErrorText(kOp, path, why));
  return {};
}

FileResult SaveStepRepeatFile(const std::string& path, const StepRepeatValues& values) {
  std::string text = std::string("[") + kStepRepeatSection + "]\n";
  for (const KeyInfo& k : kKeys) {
    // The counts are raised to 1 and the lengths written as given, in table order.
    const int32_t v = k.count ? std::max(1, values.*k.field) : values.*k.field;
    text += std::string(k.key) + "=" + std::to_string(v) + "\n";
  }
  if (!WriteFileAtomically(path, text.data(), text.size()))
    return FileResult::Fail(FileErrorText("Save Step_Repeat File", path, std::strerror(errno)));
  return {};
}

void ReadStepRepeatSettings(const SettingsStore& store, StepRepeatValues& values) {
  if (!store.Exists()) return;
  // A bad stored value makes ReadKeys leave `values` unchanged.
  ReadKeys(store, values);
}

void WriteStepRepeatSettings(SettingsStore& store, const StepRepeatValues& values) {
  for (const KeyInfo& k : kKeys) {
    const int32_t v = k.count ? std::max(1, values.*k.field) : values.*k.field;
    store.WriteInteger(kStepRepeatSection, k.key, v);
  }
  // The store is flushed right after the eight keys are written.
  store.Flush();
}

std::string WithStepRepeatExtension(const std::string& path) {
  return ReplaceExtension(path, ".StRt");
}

}  // namespace tv
