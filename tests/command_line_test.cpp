// The batch mode: the parse, the output, and the executable run without a
// display.
#include "model/batch/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::SolidBitmap;

namespace {

// The fixture gives every test its own temporary folder named after the running test, plus one
// image manager, one layer list and one record of shown texts that every Run call in that test
// shares; a test that runs the parse more than once clears list_ itself.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name comes from gtest's current test info, so each test's pictures and outputs go to a
    // folder of their own.
    dir_ = tvtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // EXPECT_TRUE rather than ASSERT: a failed save is recorded, but the path is still returned and
  // the test goes on using it.
  std::string Picture(const std::string& name, int32_t w, int32_t h, TColor c) {
    const std::string p = dir_ + "/" + name;
    EXPECT_TRUE(SaveRaster(p, SolidBitmap(w, h, c))) << p;
    return p;
  }
  // Every run fills the canvas where no layer lies with RGB(1, 2, 3); the callback keeps only its
  // first string, the text, and drops the second.
  CommandLineOutcome Run(const std::vector<std::string>& args) {
    return RunCommandLine(mgr_, args, list_, RGBColor(1, 2, 3),
                          [&](const std::string& t, const std::string&) { shown_.push_back(t); });
  }
  bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
  }

  std::string dir_;
  TRasImageManager mgr_;
  TRasImageList list_;
  std::vector<std::string> shown_;
};

// a is 100x50 and b is 80x120, so the canvas is 100 by 120; (10, 100) lies only under b, while
// (99, 119) lies under neither and shows the fill.
TEST_F(CommandLine, InputsWithoutSwitchStackInOrderAndTheCanvasIsTheirBounds) {
  const std::string a = Picture("a.bmp", 100, 50, RGBColor(255, 0, 0));
  const std::string b = Picture("b.bmp", 80, 120, RGBColor(0, 0, 255));
  const std::string out = dir_ + "/out.bmp";
  const CommandLineOutcome o = Run({a, b, "-Out", out});
  ASSERT_EQ(list_.size(), 2u);
  EXPECT_EQ(list_[0]->Name, "a");  // the first input is on top
  EXPECT_EQ(list_[1]->Name, "b");
  EXPECT_EQ(o.WorkWidth, 100);
  EXPECT_EQ(o.WorkHeight, 120);
  EXPECT_TRUE(o.OutputWritten);
  EXPECT_EQ(o.ExitStatus(), 0);
  Bitmap written;
  ASSERT_TRUE(LoadRaster(out, written));
  EXPECT_EQ(written.Width(), 100);
  EXPECT_EQ(written.Height(), 120);
  EXPECT_EQ(PixelAt(written, 0, 0), ColorToPixel(RGBColor(255, 0, 0)));
  EXPECT_EQ(PixelAt(written, 10, 100), ColorToPixel(RGBColor(0, 0, 255)));
  EXPECT_EQ(PixelAt(written, 99, 119), ColorToPixel(RGBColor(1, 2, 3)));  // canvas fill
}

// The mask given before any -Inn has no layer to go on; m follows 1.bmp and n follows 2.bmp, and
// the red and green pixels show which mask went where.
TEST_F(CommandLine, MasksGoOntoTheLastLayerRead) {
  const std::string one = Picture("1.bmp", 4, 4, clWhite);
  const std::string two = Picture("2.bmp", 4, 4, clWhite);
  const std::string m = Picture("m.bmp", 4, 4, RGBColor(255, 0, 0));
  const std::string n = Picture("n.bmp", 4, 4, RGBColor(0, 255, 0));
  const std::string early = Picture("early.bmp", 4, 4, RGBColor(0, 0, 255));
  Run({"-Msk", early, "-Inn", one, "-Msk", m, "-Inn", two, "-Msk", n});
  ASSERT_EQ(list_.size(), 2u);  // a mask before any layer is ignored
  EXPECT_EQ(PixelAt(*list_[0]->Mask, 0, 0), ColorToPixel(RGBColor(255, 0, 0)));
  EXPECT_EQ(PixelAt(*list_[1]->Mask, 0, 0), ColorToPixel(RGBColor(0, 255, 0)));
}

TEST_F(CommandLine, TheLastOutputWinsAndUnknownExtensionsWriteNothing) {
  const std::string a = Picture("a.bmp", 5, 5, clWhite);
  // Only the second -Out is written; the first leaves no file.
  CommandLineOutcome o = Run({"-Inn", a, "-Out", dir_ + "/x.jpg", "-Out", dir_ + "/y.jpg"});
  EXPECT_FALSE(Exists(dir_ + "/x.jpg"));
  EXPECT_TRUE(Exists(dir_ + "/y.jpg"));
  // The run here has no inputs and a .pcx target: nothing is written, the status is 1 and an error
  // text is set.
  o = Run({"-Out", dir_ + "/z.pcx"});
  EXPECT_FALSE(o.OutputWritten);
  EXPECT_FALSE(Exists(dir_ + "/z.pcx"));
  EXPECT_EQ(o.ExitStatus(), 1);
  EXPECT_FALSE(o.OutputError.empty());
  // A -Out without a value asks for nothing.
  o = Run({"-Out"});
  EXPECT_TRUE(o.Parse.OutputPath.empty());
}

TEST_F(CommandLine, HelpIsShownAndTheParseGoesOn) {
  const std::string a = Picture("a.bmp", 5, 5, clWhite);
  // "/?" shows the help and the parse continues, so the input after it still becomes a layer.
  const CommandLineOutcome o = Run({"/?", "-Inn", a});
  EXPECT_TRUE(o.Parse.HelpShown);
  ASSERT_EQ(shown_.size(), 1u);
  // rfind from position 0 checks that the text starts with "[ ".
  EXPECT_EQ(shown_[0].rfind("[ ", 0), 0u);
  EXPECT_NE(shown_[0].find("Help Info\r\r"), std::string::npos);
  // The shown help breaks its lines with '\r' and contains no '\n' at all.
  EXPECT_EQ(shown_[0].find('\n'), std::string::npos);
  EXPECT_EQ(list_.size(), 1u);
  // The terminal help is built from the name passed in, uses '\n' line breaks and has no ".exe".
  const std::string help = CommandLineHelpForTerminal("tollvane");
  EXPECT_NE(help.find("  tollvane -Out xxx.jpg  -> Output Image File\n  tollvane -Alpha 128"),
            std::string::npos);
  EXPECT_EQ(help.find(".exe"), std::string::npos);
}

// Only p1 and p2 arrive: sub is not entered, notes.txt adds nothing, and pics.d, though a folder,
// is taken as a file because of its dot, so it adds no layer and LastFolder stays at pics.
TEST_F(CommandLine, FoldersImportOnlyTheirFilesAndDottedNamesAreFiles) {
  const std::string folder = dir_ + "/pics";
  std::filesystem::create_directories(folder + "/sub");
  std::filesystem::create_directories(dir_ + "/pics.d");
  Picture("pics/p1.bmp", 3, 3, clWhite);
  Picture("pics/p2.bmp", 3, 3, clWhite);
  Picture("pics/sub/deep.bmp", 3, 3, clWhite);
  Picture("pics.d/q.bmp", 3, 3, clWhite);
  std::ofstream(folder + "/notes.txt") << "x";
  const CommandLineOutcome o = Run({"-Inn", folder, dir_ + "/pics.d"});
  EXPECT_EQ(list_.size(), 2u);
  EXPECT_EQ(o.Parse.LastFolder, folder);
  // A folder in Mask or Output mode is ignored.
  list_.clear();
  Run({"-Out", folder});
  EXPECT_TRUE(list_.empty());
}

// Of the four inputs, broken.jpg and missing.bmp fail in command-line order, yet a and b still
// become layers and the output is written.
TEST_F(CommandLine, ABadInputIsReportedAndTheGoodOnesAreWritten) {
  const std::string a = Picture("a.bmp", 6, 4, clWhite);
  const std::string broken = dir_ + "/broken.jpg";
  // The name ends in .jpg but the content is not a picture any decoder can read.
  std::ofstream(broken) << "\xFF\xD8\xFF\xE0 this is not a picture";
  const std::string b = Picture("b.bmp", 3, 8, RGBColor(0, 255, 0));
  const std::string out = dir_ + "/out.bmp";
  const CommandLineOutcome o = Run({a, broken, dir_ + "/missing.bmp", b, "-Out", out});
  EXPECT_EQ(list_.size(), 2u);
  ASSERT_EQ(o.Parse.Failures.size(), 2u);
  EXPECT_NE(o.Parse.Failures[0].find("broken.jpg"), std::string::npos);
  EXPECT_NE(o.Parse.Failures[1].find("missing.bmp"), std::string::npos);
  EXPECT_TRUE(o.OutputWritten);
  EXPECT_EQ(o.ExitStatus(), 1);  // an input could not be read
}

// The inputs are decoded ahead on several threads; which one a tight decode
// budget refuses must still be the one a run in command-line order refuses.
// A large picture first and a small one after it: a worker reaches the small
// one's reservation first, unless the parse keeps the order.
TEST_F(CommandLine, ATightDecodeBudgetRefusesTheSameInputOnEveryRun) {
  // The mask picture is used only by the second case, where it must fit inside the budget
  // alongside big.
  const std::string big = Picture("big.bmp", 1500, 1500, clWhite);
  const std::string mask = Picture("mask.bmp", 1500, 1500, clWhite);
  const std::string small = Picture("small.bmp", 100, 100, clWhite);
  // Each budget is built from these decoded sizes so that the large pictures fit and small falls
  // half its size short.
  const uint64_t bigBytes = RowStride(1500, PixelFormat::Bit24) * 1500;
  const uint64_t smallBytes = RowStride(100, PixelFormat::Bit24) * 100;
  struct Case {
    const char* label;
    std::vector<std::string> args;
    uint64_t budget;
  };
  // Case 1: after big reserves bigBytes, only smallBytes / 2 remain, so small is refused; had
  // small reserved first, big would be left with bigBytes - smallBytes / 2 and be refused instead.
  for (const Case& c : {Case{"two inputs", {"-Inn", big, small}, bigBytes + smallBytes / 2},
                        Case{"a mask between them",
                             {"-Inn", big, "-Msk", mask, "-Inn", small},
                             2 * bigBytes + smallBytes / 2}}) {
    SCOPED_TRACE(c.label);
    SetDecodeBudget(c.budget);
    // Eight runs per case give a race between the worker threads repeated chances to refuse the
    // wrong picture.
    for (int run = 0; run < 8; ++run) {
      list_.clear();
      const CommandLineOutcome o = Run(c.args);
      ASSERT_EQ(o.Parse.Failures.size(), 1u) << "run " << run;
      EXPECT_NE(o.Parse.Failures[0].find("small.bmp"), std::string::npos)
          << "run " << run << ": " << o.Parse.Failures[0];
      ASSERT_EQ(list_.size(), 1u);
      EXPECT_EQ(list_[0]->Name, "big");
    }
  }
  // Set back to 0 so that later tests do not run under this tight limit.
  SetDecodeBudget(0);
}

TEST_F(CommandLine, AlphaAppliesToLaterRasterInputsOnly) {
  const std::string a = Picture("a.bmp", 2, 2, clWhite);
  const std::string b = Picture("b.bmp", 2, 2, clWhite);
  std::filesystem::create_directories(dir_ + "/f");
  Picture("f/c.bmp", 2, 2, clWhite);
  // A project keeps its own opacity.
  TRasImageList project;
  project.push_back(mgr_.CreateBlankImage("p", false, clWhite, 2, 2));
  // The project layer's own opacity, which a later -alpha must not change.
  project[0]->Alpha = 17;
  ASSERT_TRUE(mgr_.SaveRisFile(dir_ + "/p.ris", project, 0));
  // The switch matches in any letter case; -alpha 128 covers b, the folder's c and nothing before
  // it; -ALPHA 9 covers the second a, and "-Alpha x" is a failure.
  const CommandLineOutcome o = Run({"-Inn", a, "-alpha", "128", b, dir_ + "/f", dir_ + "/p.ris",
                                    "-ALPHA", "9", "-Inn", a, "-Alpha", "x"});
  ASSERT_EQ(list_.size(), 5u);
  EXPECT_EQ(list_[0]->Alpha, 255);
  EXPECT_EQ(list_[1]->Alpha, 128);
  EXPECT_EQ(list_[2]->Alpha, 128);  // from the folder
  EXPECT_EQ(list_[3]->Alpha, 17);   // the project's own
  EXPECT_EQ(list_[4]->Alpha, 9);
  ASSERT_EQ(o.Parse.Failures.size(), 1u);  // "-Alpha x"
  EXPECT_EQ(o.ExitStatus(), 1);
}

TEST_F(CommandLine, ProjectOutputAndProjectInputRoundTrip) {
  const std::string a = Picture("a.bmp", 7, 3, RGBColor(9, 8, 7));
  // The upper-case .RIS extension still produces a project file.
  const std::string ris = dir_ + "/out.RIS";
  CommandLineOutcome o = Run({"-Inn", a, "-Out", ris});
  ASSERT_TRUE(o.OutputWritten);
  TRasImageList again;
  ASSERT_TRUE(mgr_.LoadRisFile(ris, again));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(tvtest::SamePixels(*again[0]->Image, *list_[0]->Image));
  // The picture was decoded ahead, in parallel: its layer still carries the
  // mean colour an import gives it, and the project keeps it.
  EXPECT_EQ(list_[0]->AverageColor, ColorToPixel(RGBColor(9, 8, 7)));
  EXPECT_EQ(again[0]->AverageColor, ColorToPixel(RGBColor(9, 8, 7)));
}

// The executable itself, with no display: exit status and files.
TEST_F(CommandLine, TheExecutableRunsWithoutADisplay) {
  const std::string exe = std::string(TOLLVANE_BINARY_DIR) + "/tollvane";
  TV_NEED_TOOL(exe.c_str());
  const std::string a = Picture("a.bmp", 30, 20, RGBColor(200, 10, 10));
  const std::string m = Picture("m.bmp", 30, 20, RGBColor(255, 255, 255));
  const std::string out = dir_ + "/out.jpg";
  const auto run = [&](const std::string& args) {
    // DISPLAY and WAYLAND_DISPLAY are removed and QT_QPA_PLATFORM is set empty; stdout and stderr
    // go to files so the help can be read back below.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= '" + exe + "' " +
                            args + " >" + dir_ + "/stdout.txt 2>" + dir_ + "/stderr.txt";
    const int rc = std::system(cmd.c_str());
    // -1 when the process did not exit normally, for example when a signal killed it.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  EXPECT_EQ(run("-Inn '" + a + "' -Msk '" + m + "' -Out '" + out + "' -Close"), 0);
  Bitmap written;
  ASSERT_TRUE(LoadRaster(out, written));
  EXPECT_EQ(written.Width(), 30);
  // The .pcx output cannot be written, so the executable exits with 1.
  EXPECT_EQ(run("-Inn '" + a + "' -Out '" + dir_ + "/x.pcx' -Close"), 1);
  // --help exits with 0 and prints the heading as the first line of stdout.
  EXPECT_EQ(run("--help"), 0);
  std::ifstream help(dir_ + "/stdout.txt");
  std::string first;
  std::getline(help, first);
  EXPECT_EQ(first, "[ tollvane ] Commandline Options:");
}

}  // namespace
