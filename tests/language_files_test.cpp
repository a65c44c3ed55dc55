// Language files without the forms: reading and writing them (byte-order
// mark, case, header, hostile input), the language folder and its listing,
// version comparison, the two developer tools, the string helpers and the
// code-page names.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "model/i18n/language_file.h"
#include "model/i18n/language_tools.h"
#include "model/i18n/string_operator.h"
#include "model/shell/app_info.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Clears the read-only flag before writing, because UpdateLanguageFile and TranslateLanguageFile
// leave their files read-only and the tests reuse those paths. Binary mode keeps CR/LF exactly as
// given.
void Write(const std::string& path, const std::string& text) {
  tv::SetReadOnly(path, false);
  std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file byte for byte in binary mode, so tests can compare exact line endings. A
// missing file reads as an empty string.
std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The text starts with a UTF-8 byte-order mark and a comment line, and mixes CRLF with LF endings.
// The checks show the mark and both endings are handled, and that lookups ignore letter case.
TEST(LanguageFile, ReadsBomCaseInsensitiveAndKeepsOrder) {
  tv::LanguageFile f;
  f.LoadText(
      "\xEF\xBB\xBF; a comment\n[TMainForm]\r\nacZoomIn=Vergr\xC3\xB6\xC3\x9F"
      "ern\r\nb=2\r\n"
      "[TRasFrame]\nempty=\n");
  // Section and key are asked for in a different case from the text, yet the value is found.
  EXPECT_EQ(f.Read("tmainform", "ACZOOMIN", ""),
            "Vergr\xC3\xB6\xC3\x9F"
            "ern");
  EXPECT_TRUE(f.HasSection("TRasFrame"));
  EXPECT_TRUE(f.HasKey("TRasFrame", "empty"));
  // A present key with nothing after '=' gives an empty string rather than the fallback; only an
  // absent key gives the fallback.
  EXPECT_EQ(f.Read("TRasFrame", "empty", "x"), "");
  EXPECT_EQ(f.Read("TRasFrame", "none", "x"), "x");
  // Sections and Entries return names in file order, with the case they had in the text.
  EXPECT_EQ(f.Sections(), (std::vector<std::string>{"TMainForm", "TRasFrame"}));
  const auto entries = f.Entries("TMainForm");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, "acZoomIn");
  EXPECT_EQ(entries[1].first, "b");
}

// Trailing spaces are trimmed, and embedded line breaks become single spaces ("two\nlines\r\n"
// reads back as "two lines"). A write whose key differs only in case replaces the earlier entry
// instead of adding one.
TEST(LanguageFile, WritesTrimmedOneLineValuesUnderOneHeader) {
  const std::string dir = tvtest::TempDir("lang_write");
  const std::string path = dir + "/A.lang";
  tv::LanguageFile f;
  f.Write("TMainForm", "acOpen", "Open File     ");
  f.Write("TMainForm", "lblTwo", "two\nlines\r\n");
  f.Write("tmainform", "ACOPEN", "Open File  ");  // the same key, other case
  ASSERT_TRUE(f.Save(path));
  tv::LanguageFile again;
  ASSERT_TRUE(again.Load(path));
  EXPECT_EQ(again.Read("TMainForm", "acOpen", ""), "Open File");
  EXPECT_EQ(again.Read("TMainForm", "lblTwo", ""), "two lines");
  // Two entries, not three, because the upper-case ACOPEN write replaced acOpen.
  EXPECT_EQ(again.Entries("TMainForm").size(), 2u);
  // Saved again, the header does not pile up.
  ASSERT_TRUE(again.Save(path));
  const std::string text = Read(path);
  // find and rfind agree only when the header text occurs once, so saving a loaded file must not
  // add a second header.
  EXPECT_EQ(text.find("Encoding: UTF-8"), text.rfind("Encoding: UTF-8"));
  EXPECT_NE(text.find("acOpen=Open File\n"), std::string::npos);
}

// Each case is written to the same path and loaded. Random bytes and a 10 MiB line or value still
// load, while a file one byte over kMaxLanguageFileSize is refused with an error text.
TEST(LanguageFile, HostileInputIsRefusedOrBounded) {
  const std::string dir = tvtest::TempDir("lang_hostile");
  // The fixed seed gives the same junk bytes on every run.
  std::mt19937 rng(3);
  std::string junk(300000, '\0');
  for (char& c : junk) c = static_cast<char>(rng());
  const std::string big(10 << 20, 'x');
  const struct {
    const char* name;
    std::string text;
    bool loads;
  } cases[] = {
      {"junk", junk, true},
      {"long line", "[S]\n" + big + "\nk=v\n", true},
      {"long value", "[S]\nk=" + big + "\nshort=ok\n", true},
      {"over the limit", std::string(tv::kMaxLanguageFileSize + 1, ' '), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/f.lang";
    Write(path, c.text);
    tv::LanguageFile f;
    EXPECT_EQ(f.Load(path), c.loads);
    // The error text is checked only for the refused case.
    if (!c.loads) EXPECT_NE(f.Error().find("more than a language file"), std::string::npos);
    // A value no caption can have counts as missing.
    EXPECT_FALSE(f.Value("S", "k") && f.Value("S", "k")->size() > tv::kMaxLanguageValue);
  }
  // Loaded from text, the over-long value of k is dropped, so Value returns nothing, but the short
  // line after it is still read. One bad line does not end the section.
  tv::LanguageFile f;
  f.LoadText("[S]\nk=" + big + "\nshort=ok\n");
  EXPECT_FALSE(f.Value("S", "k"));
  EXPECT_EQ(f.Read("S", "short", ""), "ok");
  // A pipe or a folder is not a language file, and is not waited on.
  const std::string fifo = dir + "/pipe.lang";
  // mkfifo makes a named pipe readable and writable by the owner. ASSERT stops the test if it
  // cannot be made, so Load is never tried on a missing path.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(f.Load(fifo));
  EXPECT_FALSE(f.Load(dir));
  EXPECT_FALSE(f.Load(dir + "/missing.lang"));
}

// LanguageFolder is the Languages subfolder next to the settings file. That file sits beside the
// executable when its folder exists, and otherwise under XDG_DATA_HOME. The folder is created in
// both cases.
TEST(LanguageFolder, FollowsTheSettingsFile) {
  const std::string dir = tvtest::TempDir("lang_folder");
  tv::SetExecutablePathForTesting(dir + "/bin/tollvane");
  fs::create_directories(dir + "/bin");
  // ResolveSettingsFile is called after the bin folder exists, so that folder is the one chosen.
  tv::ResolveSettingsFile();
  EXPECT_EQ(tv::LanguageFolder(), dir + "/bin/Languages/");
  EXPECT_TRUE(fs::is_directory(dir + "/bin/Languages"));
  // An executable folder that cannot hold the settings file: the work folder.
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  tv::SetExecutablePathForTesting(dir + "/missing/tollvane");
  tv::ResolveSettingsFile();
  EXPECT_EQ(tv::LanguageFolder(), dir + "/data/tollvane/Languages/");
  EXPECT_TRUE(fs::is_directory(dir + "/data/tollvane/Languages"));
  // Resets the executable path and the environment so later tests in the same process do not
  // inherit them.
  tv::SetExecutablePathForTesting("");
  unsetenv("XDG_DATA_HOME");
}

// Only names ending in .lang (in any case) and English.Default are listed. Backups (.bak in any
// case, or a Bkup@ stamp), other extensions and a folder named like a language file are all left
// out.
TEST(LanguageFolder, ListsLanguageFilesWithoutBackups) {
  const std::string dir = tvtest::TempDir("lang_list");
  for (const char* name : {"English.Default", "A.lang", "A.lang.bak",
                           "A.langBkup@12_15_26_10_00_00", "B.LANG", "notes.txt", "C.lang.BAK"})
    Write(dir + "/" + name, "");
  fs::create_directories(dir + "/Sub.lang");
  EXPECT_EQ(tv::ListLanguageFiles(dir),
            (std::vector<std::string>{dir + "/A.lang", dir + "/B.LANG", dir + "/English.Default"}));
  // An installed program also offers the shipped files the user's folder lacks.
  const std::string shipped = tvtest::TempDir("lang_list_shipped");
  for (const char* name : {"a.lang", "Deutsch.lang", "English.Default.bak"})
    Write(shipped + "/" + name, "");
  // A shipped file is added only when the user folder has no file of that name ignoring case:
  // a.lang is hidden by A.lang, Deutsch.lang is added and the .bak is skipped. The merged list
  // keeps file-name order, so Deutsch.lang falls between B.LANG and English.Default.
  EXPECT_EQ(tv::ListLanguageFiles(dir, shipped),
            (std::vector<std::string>{dir + "/A.lang", dir + "/B.LANG", shipped + "/Deutsch.lang",
                                      dir + "/English.Default"}));
  // Giving the same folder twice adds nothing, so the list stays at three.
  EXPECT_EQ(tv::ListLanguageFiles(dir, dir).size(), 3u);
  // LanguageItemName keeps only the file name and removes its spaces and dots.
  EXPECT_EQ(tv::LanguageItemName(dir + "/Traditional Chinese.lang"), "TraditionalChineselang");
  EXPECT_EQ(tv::LanguageItemName(dir + "/English.Default"), "EnglishDefault");
}

TEST(Version, ComparedAsNumbersWithoutDots) {
  const struct {
    const char* running;
    const char* recorded;
    bool newer;
  } cases[] = {
      {"1.0.0.2", "1.0.0.1", true},  {"1.0.0.1", "1.0.0.1", false},
      {"1.0.0.1", "1.0.0.2", false}, {"1.3.0.0", "1.2.10.0", false},  // 1300 < 12100
      {"1.0.0.1", "", false},                                         // never recorded
      {"1.0.0.1", "junk", false},    {"1.0.0.1", "99999999999999999999", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tv::IsNewerVersion(c.running, c.recorded), c.newer)
        << c.running << " vs " << c.recorded;
  EXPECT_EQ(tv::VersionNumber("0.1.0.1"), 101);
}

// The default file is the key template. Missing keys are added with the English text, and existing
// translations are kept. Keys and whole sections absent from the template are removed, as are keys
// whose English text is empty. The return value counts added keys.
TEST(UpdateLanguageFile, TakesTheDefaultFilesKeys) {
  const std::string dir = tvtest::TempDir("lang_update");
  const std::string def = dir + "/English.Default";
  const std::string lang = dir + "/A.lang";
  Write(def,
        "[Application]\nExeName=tollvane\n"
        "[TMainForm]\nacOpen=Open\nacSave=Save\nacEmpty=\n"
        "[TRasFrame]\npbRas=View\n");
  Write(lang,
        "[TMainForm]\nacOpen=\xC3\x96"
        "ffnen\nacGone=Weg\nacEmpty=Leer\n"
        "[Obsolete]\nk=v\n");
  // Added: ExeName, acSave, pbRas; acEmpty has no English text.
  EXPECT_EQ(tv::UpdateLanguageFile(def, lang), 3);
  tv::LanguageFile f;
  ASSERT_TRUE(f.Load(lang));
  EXPECT_EQ(f.Read("TMainForm", "acOpen", ""),
            "\xC3\x96"
            "ffnen");  // kept
  EXPECT_EQ(f.Read("TMainForm", "acSave", ""), "Save");
  EXPECT_FALSE(f.HasKey("TMainForm", "acGone"));
  EXPECT_FALSE(f.HasKey("TMainForm", "acEmpty"));
  EXPECT_FALSE(f.HasSection("Obsolete"));
  EXPECT_EQ(f.Read("TRasFrame", "pbRas", ""), "View");
  EXPECT_EQ(f.Read("Application", "ExeName", ""), "tollvane");
  // Both files end up read-only, which is why Write clears the flag before rewriting.
  EXPECT_TRUE(tv::IsReadOnly(lang));
  EXPECT_TRUE(tv::IsReadOnly(def));
  // Run again: nothing left to add, the read-only files are updated all the same.
  EXPECT_EQ(tv::UpdateLanguageFile(def, lang), 0);
  // A missing language file is neither created nor counted.
  EXPECT_EQ(tv::UpdateLanguageFile(def, dir + "/missing.lang"), 0);
  EXPECT_FALSE(fs::exists(dir + "/missing.lang"));
}

// Each value is split on spaces, and every word found in the database's [Translation] section is
// replaced. The words are joined with no space, and unknown words stay as they are. Comments,
// headers, empty values and lines without '=' pass through with their CRLF endings.
TEST(TranslateLanguageFile, WordByWordFromTheDatabase) {
  const std::string dir = tvtest::TempDir("lang_translate");
  const std::string db = dir + "/Words.DTB";
  const std::string lang = dir + "/Traditional Chinese.lang";
  Write(db, "[Translation]\nOpen=\xE6\x89\x93\xE9\x96\x8B\nFile=\xE6\xAA\x94\xE6\xA1\x88\n");
  const std::string before =
      "; header = comment\r\n[TMainForm]\r\nacOpen=Open File\r\nacOpenOnly=Open Project\r\n"
      "acKeep=Keep\r\nacEmpty=\r\nno equals here\r\n\r\nacSpaces=Open   File  \r\n";
  Write(lang, before);
  // A fixed time makes the backup name reproducible through LanguageBackupName.
  const std::time_t when = 1765792800;  // a fixed moment
  // Four value lines change: acOpen, acOpenOnly, acKeep (itself) and acSpaces.
  EXPECT_EQ(tv::TranslateLanguageFile(db, lang, when), 4);
  const std::string open = "\xE6\x89\x93\xE9\x96\x8B";
  const std::string file = "\xE6\xAA\x94\xE6\xA1\x88";
  // "Open   File  " turns into the same text as "Open File", because runs of spaces and trailing
  // spaces vanish. In acOpenOnly the unknown word Project is kept.
  EXPECT_EQ(Read(lang),
            "; header = comment\r\n[TMainForm]\r\nacOpen=" + open + file +
                "\r\nacOpenOnly=" + open +
                "Project\r\nacKeep=Keep\r\nacEmpty=\r\nno equals here\r\n\r\nacSpaces=" + open +
                file + "\r\n");
  // The backup is the language path followed by "Bkup@" and a stamp with no space, colon or slash,
  // so it stays one file name in the same folder. It holds the text from before translation, and
  // listings skip it.
  const std::string backup = tv::LanguageBackupName(lang, when);
  ASSERT_EQ(backup.rfind(lang + "Bkup@", 0), 0u);
  const std::string stamp = backup.substr(lang.size() + 5);
  EXPECT_FALSE(stamp.empty());
  EXPECT_EQ(stamp.find_first_of(" :/"), std::string::npos) << stamp;
  EXPECT_EQ(Read(backup), before);
  EXPECT_FALSE(tv::IsLanguageFileName(tv::FileNameOnly(backup)));
  EXPECT_TRUE(tv::IsReadOnly(lang));
  // With a missing database nothing is rewritten and zero is returned.
  EXPECT_EQ(tv::TranslateLanguageFile(dir + "/none.DTB", lang, when), 0);
}

// The cases show these results: an empty delimiter gives no parts, and a single space merges runs
// but leaves an empty part at a leading or trailing space. Other delimiters trim each part and
// drop the empty ones.
TEST(StringOperator, SplitAndTrim) {
  const tv::TStringOperator& op = tv::StringOperator();
  const struct {
    const char* delimiter;
    const char* text;
    std::vector<std::string> parts;
  } cases[] = {
      {" ", "", {}},
      {"", "Open File", {}},
      {" ", "Open", {"Open"}},
      {" ", "Open File", {"Open", "File"}},
      {" ", "Open   File", {"Open", "File"}},
      {" ", " Open File", {"", "Open", "File"}},
      {" ", "Open File ", {"Open", "File", ""}},
      {", ", "a, b, , c", {"a", "b", "c"}},
      {";", "a;;b; c ", {"a", "b", "c"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(op.SplitString(c.delimiter, c.text), c.parts) << "'" << c.text << "'";
  // Spaces, tabs, CR and LF are stripped at both ends only, so text made only of spaces becomes
  // empty.
  EXPECT_EQ(op.TrimSpaces("  a b \t\r\n"), "a b");
  EXPECT_EQ(op.TrimSpaces("   "), "");
}

// Known code pages map to names from a table, and unknown ones fall back to "Code Page= " plus the
// number. CodeSetText maps locale code-set names, including aliases such as IBM437, to the same
// texts, and otherwise falls back to "Code Page= " plus the name.
TEST(CodePage, NamesFromTheTableAndTheLocale) {
  EXPECT_EQ(tv::CodePageName(950), "Chinese (Taiwan, Hong Kong)");
  EXPECT_EQ(tv::CodePageName(437), "MS-DOS United States");
  EXPECT_EQ(tv::CodePageName(1252), "Code Page= 1252");
  const struct {
    const char* codeSet;
    const char* text;
  } cases[] = {{"BIG5", "Chinese (Taiwan, Hong Kong)"},
               {"GBK", "Chinese (PRC, Singapore)"},
               {"CP850", "MS-DOS Multilingual (Latin I)"},
               {"IBM437", "MS-DOS United States"},
               {"EUC-KR", "Korean"},
               {"CP1252", "Code Page= 1252"},
               {"UTF-8", "Code Page= UTF-8"},
               {"ANSI_X3.4-1968", "Code Page= ANSI_X3.4-1968"}};
  for (const auto& c : cases) EXPECT_EQ(tv::CodeSetText(c.codeSet), c.text) << c.codeSet;
  // Only non-emptiness is checked, since the locale of the test run varies.
  EXPECT_FALSE(tv::CurrentCodeSet().empty());
}

// A language is recognised by its own name or its English name, in any letter case. English and
// unknown names give an empty string.
TEST(CatalogueLocale, ByTheLanguagesOwnOrEnglishName) {
  EXPECT_EQ(tv::CatalogueLocale("Deutsch"), "de");
  EXPECT_EQ(tv::CatalogueLocale("german"), "de");
  EXPECT_EQ(tv::CatalogueLocale("\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87"), "zh_TW");
  EXPECT_EQ(tv::CatalogueLocale("Traditional Chinese"), "zh_TW");
  EXPECT_EQ(tv::CatalogueLocale("English"), "");
  EXPECT_EQ(tv::CatalogueLocale("Klingon"), "");
}

}  // namespace
