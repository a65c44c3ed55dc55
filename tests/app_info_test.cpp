// Program locations, folder helpers, and service objects with their settings.
#include "model/shell/app_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/painter.h"
#include "model/document/brush_library.h"
#include "model/shell/ini_settings.h"
#include "test_support.h"

using namespace tv;

namespace {

TEST(AppInfo, NamesComeFromTheExecutable) {
  SetExecutablePathForTesting("/opt/apps/Tool");
  EXPECT_EQ(AppName(), "Tool");
  EXPECT_EQ(AppPath(), "/opt/apps/");
  EXPECT_EQ(SettingsFileName(), "/opt/apps/Tool.ini");
  SetExecutablePathForTesting("/opt/apps/Tool.bin");
  EXPECT_EQ(SettingsFileName(), "/opt/apps/Tool.ini");
  SetExecutablePathForTesting("");
  const std::string version = VersionString();
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
}

TEST(AppInfo, WorkFolderIsCreatedAndTheSettingsFileFallsBackToTheConfigFolder) {
  const std::string home = tvtest::TempDir("xdg");
  const std::string config = tvtest::TempDir("xdg-config");
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  SetExecutablePathForTesting("/proc/no-such-dir/Tool");
  const std::string wf = WorkFolder();
  EXPECT_EQ(wf, home + "/Tool/");
  struct stat st;
  EXPECT_EQ(stat(wf.c_str(), &st), 0);
  // Beside the executable cannot be written: the config folder takes over,
  // made by the first save rather than by naming the file.
  ResolveSettingsFile();
  EXPECT_EQ(SettingsFileName(), config + "/Tool/Tool.ini");
  EXPECT_NE(stat((config + "/Tool").c_str(), &st), 0);
  unsetenv("XDG_CONFIG_HOME");
  // A writable folder keeps the file beside the executable.
  const std::string dir = tvtest::TempDir("exe");
  SetExecutablePathForTesting(dir + "/Tool");
  ResolveSettingsFile();
  EXPECT_EQ(SettingsFileName(), dir + "/Tool.ini");
  EXPECT_NE(stat((dir + "/Tool.ini").c_str(), &st), 0);  // the test write leaves no file
  SetExecutablePathForTesting("");
  unsetenv("XDG_DATA_HOME");
}

// A build tree keeps the shipped files beside the program; an installed tree
// (prefix/bin/Tool with prefix/share/tollvane/) has them apart, and its
// folders belong to the package manager, so nothing is written there even
// where it could be.
TEST(AppInfo, InstalledTreeFindsItsDataAndWritesToTheUsersFolders) {
  const std::string home = tvtest::TempDir("xdg-installed");
  const std::string config = tvtest::TempDir("xdg-installed-config");
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const std::string build = tvtest::TempDir("build-tree");
  SetExecutablePathForTesting(build + "/Tool");
  EXPECT_FALSE(InstalledLayout());
  EXPECT_EQ(DataPath(), build + "/");
  EXPECT_EQ(LibraryPath(), build + "/");
  ResolveSettingsFile();
  EXPECT_EQ(SettingsFileName(), build + "/Tool.ini");
  EXPECT_EQ(BrushFolder(), build + "/Brushes/");

  const std::string prefix = tvtest::TempDir("prefix");
  ForceFolder(prefix + "/bin");
  ForceFolder(prefix + "/share/tollvane/Brushes");
  std::ofstream(prefix + "/share/tollvane/Brushes/Brushes.ris") << "shipped";
  SetExecutablePathForTesting(prefix + "/bin/Tool");
  EXPECT_TRUE(InstalledLayout());
  EXPECT_EQ(DataPath(), prefix + "/share/tollvane/");
  const std::string lib = LibraryPath();
  EXPECT_EQ(lib.rfind(prefix + "/lib", 0), 0u) << lib;
  EXPECT_EQ(lib.substr(lib.size() - 10), "/tollvane/") << lib;
  ResolveSettingsFile();  // bin/ is writable here, yet not used
  EXPECT_EQ(SettingsFileName(), config + "/Tool/Tool.ini");
  // The user's brush folder starts as a copy of the shipped one ...
  const std::string brushes = BrushFolder();
  EXPECT_EQ(brushes, home + "/Tool/Brushes/");
  EXPECT_EQ(tvtest::ReadAll(brushes + "Brushes.ris"),
            (std::vector<uint8_t>{'s', 'h', 'i', 'p', 'p', 'e', 'd'}));
  // ... and stays the user's once it holds anything.
  std::ofstream(brushes + "Brushes.ris") << "mine";
  BrushFolder();
  EXPECT_EQ(tvtest::ReadAll(brushes + "Brushes.ris"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  std::vector<std::string> written;
  ListFolderFiles(prefix + "/bin", written);
  EXPECT_TRUE(written.empty());
  SetExecutablePathForTesting("");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
}

// An installed program's settings live in the config folder; the file an
// earlier version kept in the data folder moves there once, whole, and never
// over a file already there. Without XDG_CONFIG_HOME the folder is ~/.config.
TEST(AppInfo, FormerSettingsFileMovesOnceToTheConfigFolder) {
  const std::string prefix = tvtest::TempDir("prefix-move");
  ForceFolder(prefix + "/bin");
  ForceFolder(prefix + "/share/tollvane");
  SetExecutablePathForTesting(prefix + "/bin/Tool");
  ASSERT_TRUE(InstalledLayout());
  const std::string home = tvtest::TempDir("home-move");
  const char* realHome = std::getenv("HOME");
  const std::string savedHome = realHome ? realHome : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  const std::string old = home + "/data/Tool/Tool.ini";
  const std::string moved = home + "/.config/Tool/Tool.ini";
  const auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* name;
    const char* before;  // at the new place beforehand, nullptr: none
    const char* after;   // at the new place afterwards
    bool oldStays;
  } cases[] = {
      {"moved", nullptr, "[TRasFrame]\nFDrawSize=7\n", false},
      {"new place kept", "[TRasFrame]\nFDrawSize=9\n", "[TRasFrame]\nFDrawSize=9\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home + "/.config");
    ForceFolder(home + "/data/Tool");
    tvtest::WriteAll(old, text("[TRasFrame]\nFDrawSize=7\n"));
    if (c.before) {
      ForceFolder(home + "/.config/Tool");
      tvtest::WriteAll(moved, text(c.before));
    }
    ResolveSettingsFile();
    EXPECT_EQ(SettingsFileName(), moved);
    EXPECT_EQ(tvtest::ReadAll(moved), text(c.after));
    struct stat st;
    EXPECT_EQ(stat(old.c_str(), &st) == 0, c.oldStays);
    // A second start finds nothing more to move.
    EXPECT_FALSE(MoveFormerSettingsFile());
  }
  SetExecutablePathForTesting("");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(AppInfo, FolderHelpers) {
  const std::string root = tvtest::TempDir("folders");
  ForceFolder(root + "/a/b/c/");
  struct stat st;
  ASSERT_EQ(stat((root + "/a/b/c").c_str(), &st), 0);
  std::ofstream(root + "/a/x.bmp") << "x";
  std::ofstream(root + "/a/.hidden.bmp") << "x";
  std::vector<std::string> files = {"stale"};
  ListFolderFiles(root + "/a", files);
  EXPECT_EQ(files, std::vector<std::string>{root + "/a/x.bmp"});
  ListFolderFiles(root + "/missing", files);  // untouched when the folder is missing
  EXPECT_EQ(files.size(), 1u);
  EXPECT_TRUE(DeleteFileQuietly(root + "/a/x.bmp"));
  EXPECT_FALSE(DeleteFileQuietly(root + "/a/x.bmp"));
  EXPECT_EQ(LowerExtension("/p/Photo.JPG"), ".jpg");
  EXPECT_EQ(LowerExtension("/p.d/noext"), "");
  EXPECT_EQ(FileBaseName("/p/a.b.c"), "a.b");
}

TEST(Services, PainterSectionReadCaseInsensitivelyAndWritten) {
  const std::string path = tvtest::TempDir("svc") + "/Tool.ini";
  { std::ofstream(path) << "[trasPAINTER]\nfbackgroundcolor=255\n"; }
  IniSettings ini(path);
  TRasPainter a;
  a.LoadSettings(ini);
  EXPECT_EQ(a.FBackgroundColor, 255);  // keys and sections are case-insensitive
  EXPECT_EQ(a.FPenColor, clWhite);     // the file exists but lacks the key
  EXPECT_EQ(a.FPenWidth, 1);
  a.FPenWidth = 3;
  a.SaveSettings(ini);
  ASSERT_TRUE(ini.Flush());
  IniSettings reread(path);
  EXPECT_EQ(reread.ReadInteger("TRasPainter", "FPenWidth", 0), 3);
  EXPECT_EQ(reread.ReadInteger("TRasPainter", "FPenColor", 0), 0xFFFFFF);
  // Unread, the pen stays black.
  EXPECT_EQ(TRasPainter().FPenColor, clBlack);
}

TEST(Services, IniReadsOtherWritersIntegers) {
  const std::string path = tvtest::TempDir("ini") + "/x.ini";
  std::ofstream(path) << "[S]\nhex=$00FF8000\nneg=-1\nbad=12abc\ncx=0x10\n";
  IniSettings ini(path);
  EXPECT_EQ(ini.ReadInteger("s", "HEX", 0), 0x00FF8000);
  EXPECT_EQ(ini.ReadInteger("s", "neg", 0), -1);
  EXPECT_EQ(ini.ReadInteger("s", "bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("s", "cx", 0), 16);
  EXPECT_EQ(ini.ReadInteger("s", "missing", 9), 9);
}

}  // namespace
