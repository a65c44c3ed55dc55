// The settings file: INI files of other writers read case-insensitively,
// the location beside the executable, read at the start of a run and written
// once by Save, and the archive password kept out of it.
#include "model/shell/settings_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/codecs/raster_manager.h"
#include "model/io/image_limits.h"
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
// The file is read and installed when the run starts, and written only by
// Save, with the services' sections; the archive password never lands in it.
TEST(SettingsFile, ReadAtStartWrittenOnlyBySave) {
  const std::string dir = tvtest::TempDir("ini_services");
  tv::SetExecutablePathForTesting(dir + "/Tool");
  EXPECT_EQ(tv::SettingsFileName(), dir + "/Tool.ini");
  std::ofstream(dir + "/Tool.ini") << "[TRasManager]\nmRasManager=4\n";
  tv::SetRizPassword("SecretValue123");
  {
    tv::SettingsFile file;
    EXPECT_EQ(&tv::Settings(), &file.Store());
    tv::TRasManager raster;
    raster.LoadSettings(file.Store());
    EXPECT_EQ(raster.mRasManager, 4);
    raster.mRasManager = 5;
    raster.SaveSettings(file.Store());
    EXPECT_EQ(ReadText(dir + "/Tool.ini"), "[TRasManager]\nmRasManager=4\n")
        << "nothing is written before Save";
    EXPECT_EQ(file.Save(), "");
  }
  EXPECT_FALSE(tv::Settings().Exists()) << "uninstalled with the run";
  const std::string text = ReadText(dir + "/Tool.ini");
  EXPECT_NE(text.find("mRasManager=5"), std::string::npos);
  EXPECT_NE(text.find("FMaxMegaPixels=400"), std::string::npos);
  EXPECT_EQ(text.find("SecretValue123"), std::string::npos);
  EXPECT_EQ(text.find("WexPolaRunGim"), std::string::npos);
  tv::SetRizPassword("");
  tv::SetExecutablePathForTesting("");
}

// A file that cannot be written (its folder gone, a full disk) is reported
// with its path and reason, not passed over.
TEST(SettingsFile, SaveFailureNamesTheFileAndTheReason) {
  const std::string dir = tvtest::TempDir("ini_fail") + "/gone";
  std::filesystem::create_directories(dir);
  tv::SetExecutablePathForTesting(dir + "/Tool");
  {
    tv::SettingsFile file;
    file.Store().WriteInteger("TRasManager", "mRasManager", 1);
    std::filesystem::remove_all(dir);
    const std::string why = file.Save();
    EXPECT_NE(why.find(dir + "/Tool.ini"), std::string::npos) << why;
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
  }
  tv::SetExecutablePathForTesting("");
}

TEST(SettingsFile, PixelLimitComesFromTheRasterManagersSection) {
  const std::string dir = tvtest::TempDir("ini_limit");
  std::ofstream(dir + "/Tool.ini") << "[TRasManager]\nFMaxMegaPixels=12\n";
  tv::SetExecutablePathForTesting(dir + "/Tool");
  {
    tv::SettingsFile file;
    tv::TRasManager raster;
    raster.LoadSettings(file.Store());
    EXPECT_EQ(tv::MaxImagePixels(), 12'000'000u);
  }
  tv::SetMaxImagePixels(0);
  tv::SetExecutablePathForTesting("");
}

}  // namespace
