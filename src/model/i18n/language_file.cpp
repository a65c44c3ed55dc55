/*
 * Keeps one INI document in a SimpleIni object behind Impl. Load reads the file through
 * ReadLanguageText, drops its leading comment block and parses the rest; Load and LoadText each
 * start from a fresh Impl, so earlier contents never mix with new ones. The accessors query or
 * edit that object, and Text and Save write the fixed header followed by the object's own output,
 * which is why the header must be skipped again on reading.
 */
#include "model/i18n/language_file.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/io/atomic_file.h"

namespace tv {

namespace {

constexpr char kHeader[] =
    "; Tollvane language file: one section per form or frame class, one key per text.\n"
    "; Encoding: UTF-8 (it stands for the system's ANSI code page of the original files).\n"
    "\n";

std::string TrimRight(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  return s;
}

// The leading comment block is the header Save writes again; dropping it on
// reading keeps it from being attached to the first section and doubled.
std::string_view SkipHeader(std::string_view text) {
  // The byte-order mark is dropped first, so it cannot hide a leading ';'. Lines that are blank,
  // or whose first non-space character is ';' or '#', are skipped, and the first other line starts
  // the body. "; a\n\n[Main]\n" gives "[Main]\n". A text made only of comments gives an empty
  // view.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    const bool blank = line.empty() || line == "\r";
    if (!blank && line.front() != ';' && line.front() != '#') break;
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  return text;
}

}  // namespace

struct LanguageFile::Impl {
  CSimpleIniA ini{/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false};
  // SetSpaces(false) makes Save write "key=value" with no spaces around the equals sign.
  Impl() { ini.SetSpaces(false); }
};

LanguageFile::LanguageFile() : impl_(std::make_unique<Impl>()) {}
LanguageFile::~LanguageFile() = default;
LanguageFile::LanguageFile(LanguageFile&&) noexcept = default;
LanguageFile& LanguageFile::operator=(LanguageFile&&) noexcept = default;

bool ReadLanguageText(const std::string& path, std::string& text, std::string* error) {
  // The text is emptied before any check, so every failure leaves it empty; `error` may be null.
  text.clear();
  const auto fail = [&](const std::string& why) {
    if (error) *error = "Read \"" + path + "\": " + why;
    return false;
  };
  // Non-blocking open: a pipe named like a language file must not stall us.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("it is not a plain file");
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxLanguageFileSize) {
    ::close(fd);
    return fail("the file holds " + std::to_string(st.st_size) +
                " bytes, more than a language file can (" + std::to_string(kMaxLanguageFileSize) +
                ")");
  }
  text.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < text.size()) {
    // Interrupted reads are retried. End of file, or any other read error, stops the loop early
    // without a failure, and only the bytes read are kept.
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);  // a file that shrank while read gives what was there
  return true;
}

bool LanguageFile::Load(const std::string& path) {
  impl_ = std::make_unique<Impl>();
  // Clearing error_ makes Error() describe only this call.
  error_.clear();
  std::string text;
  if (!ReadLanguageText(path, text, &error_)) return false;
  LoadText(text);
  return true;
}

void LanguageFile::LoadText(std::string_view text) {
  impl_ = std::make_unique<Impl>();
  const std::string_view body = SkipHeader(text);
  if (!body.empty()) impl_->ini.LoadData(body.data(), body.size());
}

bool LanguageFile::HasSection(const std::string& section) const {
  return impl_->ini.GetSection(section.c_str()) != nullptr;
}

bool LanguageFile::HasKey(const std::string& section, const std::string& key) const {
  return impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::optional<std::string> LanguageFile::Value(const std::string& section,
                                               const std::string& key) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!v) return std::nullopt;
  const size_t n = std::strlen(v);
  // A value over 4096 bytes is treated as missing, so Read returns the fallback for it.
  if (n > kMaxLanguageValue) return std::nullopt;
  return std::string(v, n);
}

std::string LanguageFile::Read(const std::string& section, const std::string& key,
                               const std::string& fallback) const {
  return Value(section, key).value_or(fallback);
}

void LanguageFile::Write(const std::string& section, const std::string& key,
                         const std::string& value) {
  // "Save\r\nAs  " is trimmed to "Save\r\nAs" and stored as "Save  As".
  std::string v = TrimRight(value);
  for (char& c : v)
    if (c == '\n' || c == '\r') c = ' ';
  impl_->ini.SetValue(section.c_str(), key.c_str(), v.c_str());
}

void LanguageFile::DeleteKey(const std::string& section, const std::string& key) {
  // removeEmpty=false keeps the section after its last key is deleted, so HasSection still finds
  // it.
  impl_->ini.Delete(section.c_str(), key.c_str(), /*removeEmpty=*/false);
}

void LanguageFile::EraseSection(const std::string& section) {
  // A null key makes SimpleIni delete the whole section together with all its keys.
  impl_->ini.Delete(section.c_str(), nullptr);
}

std::vector<std::string> LanguageFile::Sections() const {
  CSimpleIniA::TNamesDepend names;
  impl_->ini.GetAllSections(names);
  // SimpleIni returns names in no fixed order; sorting by LoadOrder gives file order, with
  // sections added later at the end. Entries sorts keys the same way.
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  for (const auto& e : names) out.emplace_back(e.pItem);
  return out;
}

std::vector<std::pair<std::string, std::string>> LanguageFile::Entries(
    const std::string& section) const {
  CSimpleIniA::TNamesDepend keys;
  impl_->ini.GetAllKeys(section.c_str(), keys);
  keys.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& k : keys) {
    const char* v = impl_->ini.GetValue(section.c_str(), k.pItem, "");
    out.emplace_back(k.pItem, v);
  }
  return out;
}

std::string LanguageFile::Text() const {
  std::string body;
  impl_->ini.Save(body);
  // Every saved text starts with this header. Since SkipHeader drops it when reading, a load and a
  // save keep just one copy of it.
  return kHeader + body;
}

bool LanguageFile::Save(const std::string& path, std::string* error) const {
  const std::string text = Text();
  return WriteFileAtomically(path, text.data(), text.size(), error);
}

void SetReadOnly(const std::string& path, bool readOnly) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  // Read-only clears all three write bits, while writable adds only the owner's: 0644 becomes
  // 0444, and 0444 becomes 0644. The mask drops the file-type bits before chmod.
  const mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
  chmod(path.c_str(), mode & 07777);
}

bool IsReadOnly(const std::string& path) {
  struct stat st;
  // Only a file with no write bit at all counts as read-only; a path that cannot be stat'ed does
  // not.
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

}  // namespace tv
