/*
 * Finds and lists language files, compares version strings, and runs the two developer tools that
 * bring a language file in line with the default file or translate its values from a database.
 * Listing goes through IsLanguageFileName, so the backups the translate tool writes (with "Bkup@"
 * in the name) stay out of the menu. UpdateLanguageFile works on two loaded LanguageFile objects
 * and saves through Save. TranslateLanguageFile rewrites the raw text line by line, so comments,
 * order and line endings survive, and it writes a backup first. CatalogueLocale maps a caption to
 * a catalogue name through a fixed table.
 */
#include "model/i18n/language_tools.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_set>

#include "model/i18n/language_file.h"
#include "model/i18n/string_operator.h"
#include "model/io/atomic_file.h"
#include "model/io/file_status.h"
#include "model/io/text_case.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

// Both sides pass through Lower before the search, so the test ignores the case differences Lower
// folds.
bool Contains(const std::string& haystack, const std::string& needle) {
  return Lower(haystack).find(Lower(needle)) != std::string::npos;
}

// Keys of a section that have a value, in file order ("key=" lines and lines
// without "=" do not count).
std::vector<std::pair<std::string, std::string>> KeptEntries(const LanguageFile& f,
                                                             const std::string& section) {
  auto entries = f.Entries(section);
  // Dropping empty values here means UpdateLanguageFile neither keeps nor copies a key whose
  // default value is empty.
  std::erase_if(entries, [](const auto& e) { return e.second.empty(); });
  return entries;
}

}  // namespace

std::string LanguageFolder() {
  // Only the folder part of the settings file name is compared, so a settings file directly in
  // AppPath() selects the program's own folder.
  const std::string folder = FolderWithSlash(SettingsFileName()) == AppPath()
                                 ? AppPath() + "Languages/"
                                 : WorkFolder() + "Languages/";
  ForceFolder(folder);
  return folder;
}

bool IsLanguageFileName(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext != ".lang" && ext != ".default") return false;
  // Contains ignores case and looks anywhere in the name, so "Old.BAK.lang" is refused even though
  // its extension passes.
  return !Contains(fileName, ".bak") && !Contains(fileName, "Bkup@");
}

std::vector<std::string> ListLanguageFiles(const std::string& folder) {
  std::vector<std::string> files;
  ListFolderFiles(folder, files);
  // The test runs on the bare name, so a folder path that holds "Bkup@" or ".bak" does not hide
  // its files.
  std::erase_if(files, [](const std::string& p) { return !IsLanguageFileName(FileNameOnly(p)); });
  std::sort(files.begin(), files.end());
  return files;
}

std::string ShippedLanguageFolder() { return DataPath() + "Languages/"; }

std::vector<std::string> ListLanguageFiles(const std::string& folder,
                                           const std::string& shippedFolder) {
  std::vector<std::string> files = ListLanguageFiles(folder);
  // With no shipped folder, or with the same folder, nothing is merged, so no file is listed
  // twice.
  if (shippedFolder.empty() || shippedFolder == folder) return files;
  // Bare names are compared after Lower, so a user's "german.lang" hides a shipped "German.lang".
  const auto have = [&files](const std::string& name) {
    return std::any_of(files.begin(), files.end(),
                       [&](const std::string& f) { return Lower(FileNameOnly(f)) == Lower(name); });
  };
  // A user's file wins over a shipped file of the same name. Shipped files are added only where no
  // such name exists.
  for (const std::string& shipped : ListLanguageFiles(shippedFolder))
    if (!have(FileNameOnly(shipped))) files.push_back(shipped);
  // The list is sorted again by bare name, because full paths from two folders would otherwise
  // group by folder. This comparison is case-sensitive, unlike have.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return FileNameOnly(a) < FileNameOnly(b);
  });
  return files;
}

std::string LanguageItemName(const std::string& path) {
  std::string name = FileNameOnly(path);
  // For example, "Traditional Chinese.lang" becomes "TraditionalChineselang".
  std::erase_if(name, [](char c) { return c == '.' || c == ' '; });
  return name;
}

std::optional<int64_t> VersionNumber(const std::string& version) {
  std::string digits = version;
  // The number depends on digit counts: "1.10" gives 110 while "1.9" gives 19, and "1.2.10" gives
  // 1210.
  std::erase(digits, '.');
  // A version that was never recorded, or one made only of dots, has no number.
  if (digits.empty()) return std::nullopt;
  int64_t n = 0;
  const char* first = digits.data();
  const char* last = first + digits.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  // Any leftover character (a letter, "-beta") or a value beyond int64_t rejects the whole string.
  if (ec != std::errc() || end != last) return std::nullopt;
  return n;
}

bool IsNewerVersion(const std::string& running, const std::string& recorded) {
  const auto r = VersionNumber(running);
  const auto p = VersionNumber(recorded);
  // Both versions must parse; if either does not, the answer is false.
  return r && p && *r > *p;
}

int UpdateLanguageFile(const std::string& defaultFile, const std::string& langFile) {
  // If either file is missing or not a plain file, nothing changes, read-only flags included.
  if (!IsPlainFile(defaultFile) || !IsPlainFile(langFile)) return 0;
  // The flags are lifted first because every run ends by setting both files read-only again. That
  // happens even when a load below fails.
  SetReadOnly(defaultFile, false);
  SetReadOnly(langFile, false);
  int added = 0;
  LanguageFile def;
  LanguageFile lang;
  // If either load fails, nothing is written and 0 is returned.
  if (def.Load(defaultFile) && lang.Load(langFile)) {
    for (const std::string& section : lang.Sections()) {
      if (!def.HasSection(section)) {
        lang.EraseSection(section);
        continue;
      }
      // Only keys with a value count as present in the default.
      const auto kept = KeptEntries(def, section);
      // One look-up per key: a section of many thousand keys stays linear.
      std::unordered_set<std::string> keptKeys;
      keptKeys.reserve(kept.size());
      // Keys from both files are compared after Lower, so a match does not depend on the case
      // Lower folds.
      for (const auto& e : kept) keptKeys.insert(Lower(e.first));
      for (const auto& [key, value] : lang.Entries(section))
        if (!keptKeys.count(Lower(key))) lang.DeleteKey(section, key);
      for (const auto& [key, value] : kept) {
        // A translation that already exists is never overwritten by the default's value.
        if (lang.HasKey(section, key)) continue;
        // A missing key gets the default file's value, and each one counts once in added.
        lang.Write(section, key, value);
        ++added;
      }
    }
    // Whole sections that are new in the default are copied here; sections handled above are
    // skipped.
    for (const std::string& section : def.Sections()) {
      if (lang.HasSection(section)) continue;
      for (const auto& [key, value] : KeptEntries(def, section)) {
        lang.Write(section, key, value);
        ++added;
      }
    }
    // A failed save reports 0, even though keys were added in memory.
    if (!lang.Save(langFile)) added = 0;
  }
  SetReadOnly(defaultFile, true);
  SetReadOnly(langFile, true);
  return added;
}

std::string LanguageBackupName(const std::string& langFile, std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char buf[128];
  // %x and %X give the locale's own date and time forms, so the stamp's shape varies with the
  // locale. If the result does not fit, strftime returns 0 and the stamp is empty.
  const size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
  std::string stamp(buf, n);
  for (char& c : stamp)
    if (c == '/' || c == ' ' || c == ':') c = '_';
  return langFile + "Bkup@" + stamp;
}

int TranslateLanguageFile(const std::string& databaseFile, const std::string& langFile,
                          std::time_t now) {
  if (!IsPlainFile(databaseFile) || !IsPlainFile(langFile)) return 0;
  std::string text;
  if (!ReadLanguageText(langFile, text)) return 0;
  const std::string backup = LanguageBackupName(langFile, now);
  // The backup is written before anything else; if it fails, the language file is left untouched.
  if (!WriteFileAtomically(backup, text.data(), text.size())) return 0;
  LanguageFile db;
  db.Load(databaseFile);  // an unreadable database translates nothing

  const TStringOperator& op = StringOperator();
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  int count = 0;
  size_t pos = 0;
  // These three leading bytes are copied through and skipped, so they never become part of the
  // first key.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    out += text.substr(0, 3);
    pos = 3;
  }
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // next is where the following line starts. A last line without "\n" ends at the end of the
    // text.
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    size_t contentEnd = end;
    // A "\r" before "\n" moves into ending, so CRLF files keep their endings and values carry no
    // "\r".
    if (contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
    const std::string line = text.substr(pos, contentEnd - pos);
    const std::string ending = text.substr(contentEnd, next - contentEnd);
    pos = next;
    const size_t eq = line.find('=');
    // Section lines, lines without "=" and comments stay as they are.
    if (line.empty() || line[0] == '[' || line[0] == ';' || eq == std::string::npos) {
      out += line + ending;
      continue;
    }
    // The key runs up to the first "=", so any later "=" stays in the value.
    const std::string key = line.substr(0, eq);
    std::string result;
    // The value is split on spaces, with runs merged and the last piece trimmed. Each word is
    // looked up whole, and the pieces are joined with no separator.
    for (const std::string& word : op.SplitString(" ", line.substr(eq + 1))) {
      const auto translated = db.Value(kTranslationSection, word);
      // A word without an entry is kept as it is. So is the empty first word that a value starting
      // with a space produces.
      result += translated && !word.empty() ? *translated : word;
    }
    // An empty or all-blank value yields no text, so the line is kept and not counted.
    if (result.empty()) {
      out += line + ending;
    } else {
      out += key + "=" + result + ending;
      // A line counts whenever its value has a word, even if no word had a translation.
      ++count;
    }
  }
  SetReadOnly(langFile, false);
  // A failed write reports 0; the backup still holds the old text.
  if (!WriteFileAtomically(langFile, out.data(), out.size())) count = 0;
  SetReadOnly(langFile, true);
  SetReadOnly(backup, true);
  return count;
}

std::string CatalogueLocale(const std::string& languageCaption) {
  struct Entry {
    const char* own;
    const char* english;
    const char* locale;
  };
  static constexpr Entry kTable[] = {
      {"Deutsch", "German", "de"},
      {"繁體中文", "Traditional Chinese", "zh_TW"},
      {"简体中文", "Simplified Chinese", "zh_CN"},
      {"Français", "French", "fr"},
      {"Español", "Spanish", "es"},
      {"Italiano", "Italian", "it"},
      {"Nederlands", "Dutch", "nl"},
      {"Polski", "Polish", "pl"},
      {"Português", "Portuguese", "pt_PT"},
      {"Русский", "Russian", "ru"},
      {"Українська", "Ukrainian", "uk"},
      {"日本語", "Japanese", "ja"},
      {"한국어", "Korean", "ko"},
  };
  // The caption is trimmed and compared after Lower with both names in each row. The first
  // matching row wins.
  const std::string name = Lower(StringOperator().TrimSpaces(languageCaption));
  for (const Entry& e : kTable)
    if (name == Lower(e.own) || name == Lower(e.english)) return e.locale;
  // A caption that matches no row, such as "English", gives the empty string.
  return "";
}

}  // namespace tv
