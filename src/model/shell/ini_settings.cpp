/*
 * Wraps a SimpleIni document as a SettingsStore. The constructor loads the file once, every Read
 * looks at the in-memory table, and every Write only changes that table and marks it dirty. Flush
 * formats the whole table and replaces the file atomically. A file over the size limit sets
 * refused_, so the table starts empty and Flush never writes over that file.
 */
#include "model/shell/ini_settings.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/io/atomic_file.h"
#include "model/io/file_status.h"

namespace tv {

struct IniSettings::Impl {
  // UTF-8 text, one value per key (a repeated SetValue replaces the old value), and no multi-line
  // values.
  CSimpleIniA ini{/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false};
};

IniSettings::IniSettings(std::string path)
    : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
  // "key=value" as other INI writers of these files write it.
  impl_->ini.SetSpaces(false);
  struct stat st;
  if (stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (static_cast<uint64_t>(st.st_size) > kMaxSettingsFileSize) {
    // The refusal is kept, not just reported: Flush tests refused_, so an oversized file is never
    // replaced by an empty table.
    refused_ = true;
    loadError_ = "Read settings \"" + path_ + "\": the file holds " + std::to_string(st.st_size) +
                 " bytes, more than a settings file can (" + std::to_string(kMaxSettingsFileSize) +
                 "); it is neither read nor changed";
    return;
  }
  // Through a checked descriptor: a pipe put in the file's place after the
  // check above must not stall the program.
  std::string why;
  const int fd = OpenPlainFile(path_, why);
  // A file that cannot be opened leaves the table empty and loadError_ unset.
  if (fd < 0) return;
  // Once fdopen succeeds the FILE owns fd and fclose closes it; otherwise fd is closed directly,
  // so it is closed exactly once either way.
  if (FILE* f = fdopen(fd, "rb")) {
    impl_->ini.LoadFile(f);
    std::fclose(f);
  } else {
    ::close(fd);
  }
}

IniSettings::~IniSettings() = default;

bool IniSettings::Exists() const { return IsPlainFile(path_); }

bool IniSettings::HasKey(const std::string& section, const std::string& key) const {
  return impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

int64_t IniSettings::ReadInteger(const std::string& section, const std::string& key,
                                 int64_t fallback) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!v) return fallback;
  std::string s(v);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  // The sign is taken before the hex prefix, so "-$10" reads as -16 and "+0x1F" as 31.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int base = 10;
  // "$FF" and "0xFF" are read as hexadecimal, as other INI readers do.
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return fallback;
  uint64_t u = 0;
  const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), u, base);
  // The whole rest must be digits: "12px" gives the fallback, not 12.
  if (ec != std::errc() || end != s.data() + s.size()) return fallback;
  // A non-negative hex value of up to 32 bits is taken as a 32-bit pattern: "$FFFFFFFF" reads as
  // -1 and "0x80000000" as INT32_MIN, while larger hex values are read as plain 64-bit numbers.
  if (base == 16 && !neg && u <= 0xFFFFFFFFu) return static_cast<int32_t>(static_cast<uint32_t>(u));
  // Magnitudes above INT64_MAX give the fallback, which also keeps the negation below from
  // overflowing; "-9223372036854775808" is therefore refused although it would fit.
  if (u > static_cast<uint64_t>(INT64_MAX)) return fallback;
  return neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
}

void IniSettings::WriteInteger(const std::string& section, const std::string& key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

std::string IniSettings::ReadString(const std::string& section, const std::string& key,
                                    const std::string& fallback) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return v ? std::string(v) : fallback;
}

void IniSettings::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
  impl_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
  dirty_ = true;
}

double IniSettings::ReadFloat(const std::string& section, const std::string& key,
                              double fallback) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!v) return fallback;
  char* end = nullptr;
  // Unlike ReadInteger, strtod accepts a numeric prefix and leading blanks: "1.5abc" reads as 1.5,
  // and only a value with no number at its start gives the fallback.
  const double d = std::strtod(v, &end);
  return end && end != v ? d : fallback;
}

void IniSettings::WriteFloat(const std::string& section, const std::string& key, double value) {
  char buf[64];
  // %.17g prints enough digits for the double to read back unchanged through strtod.
  std::snprintf(buf, sizeof buf, "%.17g", value);
  WriteString(section, key, buf);
}

bool IniSettings::ReadBool(const std::string& section, const std::string& key,
                           bool fallback) const {
  // Any nonzero integer is true, hex included ("$0" is false); a non-numeric value gives the
  // fallback.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniSettings::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteInteger(section, key, value ? 1 : 0);
}

void IniSettings::DeleteKey(const std::string& section, const std::string& key) {
  if (impl_->ini.Delete(section.c_str(), key.c_str())) dirty_ = true;
}

bool IniSettings::Flush() {
  if (refused_) return false;
  std::string data;
  if (impl_->ini.Save(data) < 0) {
    saveError_ = "the settings could not be formatted";
    return false;
  }
  // WriteFileAtomically puts its reason in saveError_ on failure; dirty_ then stays set, since the
  // changes are still not on disk.
  if (!WriteFileAtomically(path_, data.data(), data.size(), &saveError_)) return false;
  saveError_.clear();
  dirty_ = false;
  return true;
}

}  // namespace tv
