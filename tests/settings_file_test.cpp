// The settings file: INI files of other writers read case-insensitively,
// the location beside the executable, the service classes' read-once /
// write-on-last-release cycle, and the archive password kept out of it.
#include "model/shell/settings_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/service.h"
#include "model/codecs/raster_manager.h"
#include "model/document/image_limits.h"
#include "model/project/riz_password.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"
#include "test_support.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(SettingsFile, ReadsWindowsFilesCaseInsensitively) {
  const std::string dir = tvtest::TempDir("ini_read");
  const std::string path = dir + "/Tool.ini";
  std::ofstream(path)
      << "[TRasFrame]\r\nFCanvasFillColor=16777215\r\nfworkcanvas.wwidth = 640 \r\n"
         "FHex=$00FF00\r\nFText=C:\\Pictures\\a b.jpg\r\n\r\n[brush settings]\r\nFDrawSize=0\r\n";
  tv::IniSettings ini(path);
  ASSERT_TRUE(ini.Exists());
  EXPECT_EQ(ini.ReadInteger("trasframe", "FCANVASFILLCOLOR", 0), 16777215);
  EXPECT_EQ(ini.ReadInteger("TRasFrame", "FWorkCanvas.wWidth", 0), 640);
  EXPECT_EQ(ini.ReadInteger("TRasFrame", "FHex", 0), 0x00FF00);
  EXPECT_EQ(ini.ReadString("TRasFrame", "FText", ""), "C:\\Pictures\\a b.jpg");
  EXPECT_EQ(ini.ReadInteger("Brush Settings", "FDrawSize", 50), 0);
  EXPECT_EQ(ini.ReadInteger("Brush Settings", "Missing", 50), 50);
  EXPECT_EQ(ini.ReadInteger("TRasFrame", "FText", -7), -7);  // not a number
  // Writing a key in other case replaces it rather than adding a second one.
  ini.WriteInteger("TRASFRAME", "fcanvasfillcolor", 255);
  ini.WriteBool("Other", "FFlag", true);
  ASSERT_TRUE(ini.Flush());
  tv::IniSettings again(path);
  EXPECT_EQ(again.ReadInteger("TRasFrame", "FCanvasFillColor", 0), 255);
  EXPECT_TRUE(again.ReadBool("other", "fflag", false));
  const std::string text = ReadText(path);
  size_t count = 0;
  for (size_t at = 0; (at = text.find("=255", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 1u);
  // Flushing replaces the file in one step: no temporary file is left.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A service whose settings are counted.
struct Counted {
  static inline int loads = 0, saves = 0;
  int value = 1;
  void LoadSettings(tv::SettingsStore& s) {
    ++loads;
    value = static_cast<int>(s.ReadInteger("Counted", "FValue", 1));
  }
  void SaveSettings(tv::SettingsStore& s) {
    ++saves;
    s.WriteInteger("Counted", "FValue", value);
  }
};

TEST(SettingsFile, ServicesReadOnceWhenTheFileExistsAndWriteOnTheLastRelease) {
  const std::string dir = tvtest::TempDir("ini_services");
  tv::SetExecutablePathForTesting(dir + "/Tool");
  EXPECT_EQ(tv::SettingsFileName(), dir + "/Tool.ini");
  tv::InstallSettingsFile();
  // No file yet: nothing is read, the last release writes the section.
  Counted& a = tv::Service<Counted>::Acquire();
  Counted& b = tv::Service<Counted>::Acquire();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(Counted::loads, 0);
  a.value = 42;
  tv::Service<Counted>::Release();
  EXPECT_EQ(Counted::saves, 0);
  tv::Service<Counted>::Release();
  EXPECT_EQ(Counted::saves, 1);
  EXPECT_NE(ReadText(dir + "/Tool.ini").find("FValue=42"), std::string::npos);
  // The file exists now: the next creation reads it once.
  Counted& c = tv::Service<Counted>::Acquire();
  EXPECT_EQ(Counted::loads, 1);
  EXPECT_EQ(c.value, 42);
  tv::Service<Counted>::Release();

  // The raster manager's section; the archive password never lands in the file.
  tv::SetRizPassword("SecretValue123");
  tv::Service<tv::TRasManager>::Acquire().mRasManager = 5;
  tv::Service<tv::TRasManager>::Release();
  tv::UninstallSettingsFile();
  const std::string text = ReadText(dir + "/Tool.ini");
  EXPECT_NE(text.find("[TRasManager]"), std::string::npos);
  EXPECT_NE(text.find("mRasManager=5"), std::string::npos);
  EXPECT_NE(text.find("FMaxMegaPixels=400"), std::string::npos);
  EXPECT_EQ(text.find("SecretValue123"), std::string::npos);
  EXPECT_EQ(text.find("WexPolaRunGim"), std::string::npos);
  tv::SetRizPassword("");
  tv::SetExecutablePathForTesting("");
}

TEST(SettingsFile, PixelLimitComesFromTheRasterManagersSection) {
  const std::string dir = tvtest::TempDir("ini_limit");
  std::ofstream(dir + "/Tool.ini") << "[TRasManager]\nFMaxMegaPixels=12\n";
  tv::SetExecutablePathForTesting(dir + "/Tool");
  tv::InstallSettingsFile();
  tv::Service<tv::TRasManager>::Acquire();
  EXPECT_EQ(tv::MaxImagePixels(), 12'000'000u);
  tv::Service<tv::TRasManager>::Release();
  tv::UninstallSettingsFile();
  tv::SetMaxImagePixels(0);
  tv::SetExecutablePathForTesting("");
}

}  // namespace
