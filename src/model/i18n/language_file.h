// A language file: INI text with one section per form or frame class and one
// key per component text. Sections and keys are compared ignoring case, as
// other INI readers of these files do. Files are UTF-8 (the "system code page"
// of the files' Windows origin is UTF-8 here); a leading UTF-8 byte-order mark
// is accepted. Sections and keys keep their file order, and new ones follow.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

// Language files and translation databases are a few hundred kilobytes; a
// larger file is refused whole rather than held in memory.
inline constexpr uint64_t kMaxLanguageFileSize = 16u << 20;
// No caption is this long: a longer value is taken as missing, so a damaged
// file cannot hand a widget a text that takes minutes to lay out.
inline constexpr size_t kMaxLanguageValue = 4096;

class LanguageFile {
 public:
  LanguageFile();
  ~LanguageFile();
  LanguageFile(LanguageFile&&) noexcept;
  LanguageFile& operator=(LanguageFile&&) noexcept;

  // Replaces the contents with the file's. False, with Error() set, when the
  // path is not a readable plain file or is over kMaxLanguageFileSize; the
  // contents are then empty.
  bool Load(const std::string& path);
  void LoadText(std::string_view text);
  const std::string& Error() const { return error_; }

  bool HasSection(const std::string& section) const;
  bool HasKey(const std::string& section, const std::string& key) const;
  // nullopt when the key is missing or its value is over kMaxLanguageValue.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) const;
  // Stores value without trailing blanks; line breaks become spaces (a value
  // is one line of the file).
  void Write(const std::string& section, const std::string& key, const std::string& value);
  void DeleteKey(const std::string& section, const std::string& key);
  void EraseSection(const std::string& section);

  // In file order (new ones last).
  std::vector<std::string> Sections() const;
  std::vector<std::pair<std::string, std::string>> Entries(const std::string& section) const;

  // The text as Save writes it: a header comment naming the encoding, then
  // the sections.
  std::string Text() const;
  // Atomic save; false with *error set when the file could not be replaced.
  bool Save(const std::string& path, std::string* error = nullptr) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

// Reads a whole text file for the language tools, refusing what is not a
// plain file or is over kMaxLanguageFileSize.
bool ReadLanguageText(const std::string& path, std::string& text, std::string* error = nullptr);

// The read-only attribute of the language tools: every write bit cleared, or
// the owner's write bit set. Failures are not reported.
void SetReadOnly(const std::string& path, bool readOnly);
bool IsReadOnly(const std::string& path);

}  // namespace tv
