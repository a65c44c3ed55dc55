// The language folder and its files, the version fall-back, and the two
// developer tools that keep language files in step with "English.Default".
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tv {

inline constexpr char kDefaultLanguageFile[] = "English.Default";
inline constexpr char kSuggestedLanguageFile[] = "Traditional Chinese.lang";
inline constexpr char kTranslationSection[] = "Translation";

// AppPath + "Languages/" while the settings file lies beside the executable,
// else WorkFolder + "Languages/"; created with its parents on every call.
std::string LanguageFolder();

// ".lang" or ".default" (ignoring case), and not a backup (".bak" or "Bkup@"
// in the name).
bool IsLanguageFileName(const std::string& fileName);
// Where the shipped language files lie: DataPath() + "Languages/" (the same
// folder as LanguageFolder in a build tree, share/tollvane/Languages/ in an
// installed one).
std::string ShippedLanguageFolder();

// Full paths of the language files directly in the folder, sorted by name so
// the menu keeps one order.
std::vector<std::string> ListLanguageFiles(const std::string& folder);
// The files the menu offers: those of `folder`, and the shipped folder's
// whose names `folder` does not hold (an installed program's own files stay
// where the package put them); sorted by file name.
std::vector<std::string> ListLanguageFiles(const std::string& folder,
                                           const std::string& shippedFolder);
// The menu item's component name: the file name without "." and " ".
std::string LanguageItemName(const std::string& path);

// A version string with every "." removed, read as a number; nullopt when
// that is not a number.
std::optional<int64_t> VersionNumber(const std::string& version);
// True when both versions read as numbers and running's number is larger;
// an empty (never recorded) or unreadable record never counts.
bool IsNewerVersion(const std::string& running, const std::string& recorded);

// Developer tool "Update Language": makes LangFile hold exactly the keys of
// DefaultFile that have a value, adding the missing ones with DefaultFile's
// value and erasing sections DefaultFile does not have. Both files are left
// read-only. Returns the number of keys added; 0 when a file is missing.
int UpdateLanguageFile(const std::string& defaultFile, const std::string& langFile);

// The backup name TranslateLanguageFile copies LangFile to: LangFile +
// "Bkup@" + the date and time (locale's short form), "/", " " and ":" as "_".
std::string LanguageBackupName(const std::string& langFile, std::time_t when);

// Developer tool "Translate Language": rewrites LangFile from a backup copy,
// every value word by word from the database's section "Translation" (words
// without a translation stay, pieces are joined without spaces). Returns the
// number of lines translated; 0 when a file is missing or the backup failed.
int TranslateLanguageFile(const std::string& databaseFile, const std::string& langFile,
                          std::time_t now);

// Qt's catalogue name ("de", "zh_TW") for a language file's caption, in its
// own language or in English; "" for English and for names not known.
std::string CatalogueLocale(const std::string& languageCaption);

}  // namespace tv
