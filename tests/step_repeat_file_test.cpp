// Step-and-repeat files: a round trip, the defaults of missing keys, and
// damaged files refused with a message while the values stay as they were.
#include "model/shell/step_repeat_file.h"

#include <filesystem>
#include <fstream>

#include "model/shell/ini_settings.h"
#include "test_support.h"

namespace {

// The exact text also pins the key order and the mixed spellings of the key names, such as
// SRThumbW beside SrThumbH.
TEST(StepRepeatFile, RoundTripKeepsTheValuesAndTheKeyOrder) {
  const std::string path = tvtest::TempDir("strt_round") + "/grid.StRt";
  // The fields run thumb width, thumb height, left, top, X spacing, Y spacing, X count, Y count,
  // the order the text shows.
  const tv::StepRepeatValues v{1526, 3195, 100, 120, 10, 12, 3, 2};
  ASSERT_TRUE(tv::SaveStepRepeatFile(path, v).Ok());
  std::ifstream f(path);
  std::stringstream text;
  text << f.rdbuf();
  EXPECT_EQ(text.str(),
            "[TPrintPreviewDlg]\nSRThumbW=1526\nSrThumbH=3195\nSrLeft=100\nSrTop=120\n"
            "SrSpX=10\nSrSpY=12\nSRXNum=3\nSRYNum=2\n");
  tv::StepRepeatValues back;
  ASSERT_TRUE(tv::LoadStepRepeatFile(path, back).Ok());
  EXPECT_EQ(back, v);
}

TEST(StepRepeatFile, MissingKeysTakeDefaultsAndMissingFilesChangeNothing) {
  const std::string dir = tvtest::TempDir("strt_defaults");
  // The lower-case section, spaces around '=' and CRLF endings must still be read. Missing keys
  // take 800, 800, 0, 10, 10 and 1, and an X count of 0 comes back as 1.
  std::ofstream(dir + "/a.StRt") << "[tprintpreviewdlg]\r\nsrleft = 7\r\nSRXNum=0\r\n";
  tv::StepRepeatValues v;
  ASSERT_TRUE(tv::LoadStepRepeatFile(dir + "/a.StRt", v).Ok());
  EXPECT_EQ(v, (tv::StepRepeatValues{800, 800, 7, 0, 10, 10, 1, 1}));

  const tv::StepRepeatValues before{1, 2, 3, 4, 5, 6, 7, 8};
  v = before;
  // A missing file is not an error and leaves the values as they were.
  EXPECT_TRUE(tv::LoadStepRepeatFile(dir + "/none.StRt", v).Ok());
  EXPECT_EQ(v, before);
}

TEST(StepRepeatFile, DamagedFilesAreRefusedWithAMessage) {
  const std::string dir = tvtest::TempDir("strt_damaged");
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"letters", "[TPrintPreviewDlg]\nSRThumbW=abc\n"},
      {"trailing text", "[TPrintPreviewDlg]\nSrTop=12px\n"},
      {"hexadecimal", "[TPrintPreviewDlg]\nSrLeft=$FF\n"},
      {"fraction", "[TPrintPreviewDlg]\nSrSpX=1.5\n"},
      {"empty value", "[TPrintPreviewDlg]\nSrSpY=\n"},
      {"negative length", "[TPrintPreviewDlg]\nSrThumbH=-5\n"},
      {"huge length", "[TPrintPreviewDlg]\nSRThumbW=65536\n"},
      {"too many cells", "[TPrintPreviewDlg]\nSRXNum=61\n"},
      {"count overflow", "[TPrintPreviewDlg]\nSRYNum=99999999999999999999\n"},
      {"oversized file", "[TPrintPreviewDlg]\n;" + std::string(70000, 'x') + "\n"},
  };
  // Every case must fail, name the path in its message and leave all eight values untouched. No
  // field is set from a file that is refused in part.
  const tv::StepRepeatValues before{1, 2, 3, 4, 5, 6, 7, 8};
  for (const Case& c : cases) {
    const std::string path = dir + "/bad.StRt";
    std::ofstream(path, std::ios::trunc) << c.text;
    tv::StepRepeatValues v = before;
    const tv::FileResult r = tv::LoadStepRepeatFile(path, v);
    EXPECT_FALSE(r.Ok()) << c.name;
    EXPECT_NE(r.Message().find(path), std::string::npos) << c.name << ": " << r.Message();
    EXPECT_EQ(v, before) << c.name;
  }
  tv::StepRepeatValues v = before;
  // Loading a folder fails and changes nothing.
  EXPECT_FALSE(tv::LoadStepRepeatFile(dir, v).Ok());  // a folder
  EXPECT_EQ(v, before);
}

TEST(StepRepeatFile, SettingsFileCycle) {
  const std::string path = tvtest::TempDir("strt_settings") + "/Tollvane.ini";
  {
    tv::IniSettings ini(path);
    tv::StepRepeatValues v;
    // Without a file the settings read gives all zeros, unlike the 800 defaults of a step-repeat
    // file.
    tv::ReadStepRepeatSettings(ini, v);  // no file yet: all zero
    EXPECT_EQ(v, tv::StepRepeatValues{});
    tv::WriteStepRepeatSettings(ini, {900, 700, 1, 2, 3, 4, 0, 5});
  }
  tv::IniSettings ini(path);
  tv::StepRepeatValues v;
  tv::ReadStepRepeatSettings(ini, v);
  // The values written in the block are read back through a new IniSettings on the same path. The
  // X count written as 0 comes back as 1.
  EXPECT_EQ(v, (tv::StepRepeatValues{900, 700, 1, 2, 3, 4, 1, 5}));
}

TEST(StepRepeatFile, SaveNameGetsTheExtension) {
  // The extension is replaced or added to the last name only. A dot in a folder name does not
  // count, and a name that starts with a dot keeps it and gains the extension.
  EXPECT_EQ(tv::WithStepRepeatExtension("/a/grid.txt"), "/a/grid.StRt");
  EXPECT_EQ(tv::WithStepRepeatExtension("/a/grid"), "/a/grid.StRt");
  EXPECT_EQ(tv::WithStepRepeatExtension("/a.b/grid"), "/a.b/grid.StRt");
  EXPECT_EQ(tv::WithStepRepeatExtension("/a/.hidden"), "/a/.hidden.StRt");
}

}  // namespace
