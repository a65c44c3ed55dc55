// The batch mode with inputs that used to abort it, blow up the canvas or
// do nothing in silence: every case is reported, the other inputs go on,
// and the exit status says that something asked for was not done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/batch/command_line.h"
#include "model/batch/streamed_flatten.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "test_support.h"

using namespace tv;

namespace {

// A project of 1 x 1 layers at the given positions, written byte by byte
// (positions a save would never write).
std::vector<uint8_t> ProjectAt(const std::vector<std::pair<int32_t, int32_t>>& at) {
  const uint8_t bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0,  0,  0, 1, 0,
                         0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0,  0,  0, 0, 0,
                         0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 10, 20, 30, 0};
  const size_t n = at.size();
  std::vector<uint8_t> d(280 + 552 * n, 0);
  auto put = [&](size_t pos, int32_t v) { std::memcpy(&d[pos], &v, 4); };
  d[0] = 17;
  std::memcpy(&d[1], "RIS File Identity", 17);
  put(256, 1), put(264, 280), put(268, 552), put(272, static_cast<int32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const size_t rec = 280 + 552 * i;
    d[rec] = 1, d[rec + 1] = static_cast<uint8_t>('a' + i);
    put(rec + 512, at[i].first), put(rec + 516, at[i].second);
    put(rec + 520, 1), put(rec + 524, 1);
    d[rec + 530] = 255, d[rec + 539] = 1;
    put(rec + 532, -1);
    put(rec + 540, static_cast<int32_t>(d.size()));
    d.insert(d.end(), std::begin(bmp), std::end(bmp));
  }
  put(260, static_cast<int32_t>(d.size()));
  return d;
}

class BatchErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tvtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { mgr_.FreeImageList(list_); }
  std::string Picture(const std::string& name, int32_t w, int32_t h) {
    const std::string p = dir_ + "/" + name;
    EXPECT_TRUE(SaveRaster(p, tvtest::SolidBitmap(w, h, RGBColor(40, 50, 60)))) << p;
    return p;
  }
  std::string Project(const std::string& name, const std::vector<std::pair<int32_t, int32_t>>& at) {
    tvtest::WriteAll(dir_ + "/" + name, ProjectAt(at));
    return dir_ + "/" + name;
  }
  CommandLineOutcome Run(const std::vector<std::string>& args) {
    mgr_.FreeImageList(list_);
    return RunCommandLine(mgr_, args, list_, clWhite, nullptr);
  }
  static std::string All(const CommandLineOutcome& o) {
    std::string s;
    for (const std::string& f : o.Parse.Failures) s += f + "\n";
    return s + o.OutputError;
  }
  bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
  }
  // The executable's exit status (-1 for a signal) and its standard error.
  int RunExe(const std::string& args, std::string* err) {
    const std::string exe = std::string(TOLLVANE_BINARY_DIR) + "/tollvane";
    // Killed after a minute: a stalled run fails the test instead of the CI.
    const std::string cmd =
        "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= timeout -s KILL 60 '" + exe + "' " +
        args + " >/dev/null 2>" + dir_ + "/stderr.txt";
    const int rc = std::system(cmd.c_str());
    std::ifstream f(dir_ + "/stderr.txt");
    std::stringstream s;
    s << f.rdbuf();
    *err = s.str();
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;  // a signal (abort) is not an exit
  }

  std::string dir_;
  TRasImageManager mgr_;
  TRasImageList list_;
};

TEST_F(BatchErrors, ProjectsThatCannotBeDrawnAreReportedAndTheRunGoesOn) {
  const std::string a = Picture("a.bmp", 4, 3);
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> at;
    const char* reason;
    bool written;  // the other input alone makes a picture
  };
  const Case cases[] = {
      {"edge.ris", {{2147483647, 0}}, "coordinate range", true},
      {"far.ris", {{0, 0}, {200000, 200000}}, "work canvas", false},
      {"wide.ris", {{0, 0}, {30000, 30000}}, "work canvas", false},
      {"negative.ris", {{-2147483647 - 1, 0}, {2147483646, 0}}, "work canvas", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir_ + "/out.bmp";
    std::filesystem::remove(out);
    const CommandLineOutcome o = Run({Project(c.name, c.at), a, "-Out", out});
    EXPECT_EQ(o.ExitStatus(), 1);
    EXPECT_NE(All(o).find(c.reason), std::string::npos) << All(o);
    EXPECT_FALSE(list_.empty()) << "the picture after the project is still read";
    EXPECT_EQ(Exists(out), c.written) << "no picture of a wrong size is written";
  }
}

TEST_F(BatchErrors, WhatWasAskedForButNotDoneIsReported) {
  const std::string a = Picture("a.bmp", 4, 3);
  const std::string m = Picture("m.bmp", 4, 3);
  std::filesystem::create_directories(dir_ + "/f");
  Picture("f/good.bmp", 2, 2);
  tvtest::WriteAll(dir_ + "/f/bad.bmp", {'B', 'M', 1, 2, 3});
  std::filesystem::create_directories(dir_ + "/q");
  struct Case {
    std::vector<std::string> args;
    const char* reason;
    size_t layers;  // what the parse still loads
  };
  const Case cases[] = {
      {{a, "-Out"}, "no output file follows", 1},
      {{a, "-Out", "-Inn", a}, "no output file follows", 2},
      {{"-Msk", m, "-Inn", a}, "no layer to take it", 1},
      {{"-Mask", m}, "unknown switch", 1},  // the value is still read as an input
      {{a, "nosuchfolder"}, "no such folder", 1},
      {{a, "-Out", "outname"}, "needs an extension", 1},
      {{"-Inn", dir_ + "/f"}, "bad.bmp", 1},
      {{dir_ + "/q/?x.png", a}, "taken as a help request", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.reason);
    const CommandLineOutcome o = Run(c.args);
    EXPECT_EQ(o.ExitStatus(), 1);
    EXPECT_NE(All(o).find(c.reason), std::string::npos) << All(o);
    EXPECT_EQ(list_.size(), c.layers);
  }
  // Plain help and a complete run stay silent.
  EXPECT_EQ(Run({"/?", a}).ExitStatus(), 0);
  EXPECT_EQ(Run({a, "-Out", dir_ + "/x.bmp", "-Out", dir_ + "/y.bmp"}).ExitStatus(), 0);
}

TEST_F(BatchErrors, InputsThatAreNoFilesNameTheReason) {
  tvtest::WriteAll(dir_ + "/empty.bmp", {});
  std::filesystem::create_directories(dir_ + "/dir.bmp");
  ASSERT_EQ(mkfifo((dir_ + "/pipe.bmp").c_str(), 0600), 0);
  const std::pair<const char*, const char*> cases[] = {{"empty.bmp", "empty (0 bytes)"},
                                                       {"dir.bmp", "folder"},
                                                       {"pipe.bmp", "pipe"},
                                                       {"gone.bmp", "does not exist"}};
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    const CommandLineOutcome o = Run({dir_ + "/" + name});
    ASSERT_EQ(o.Parse.Failures.size(), 1u);
    EXPECT_NE(o.Parse.Failures[0].find(reason), std::string::npos) << o.Parse.Failures[0];
    EXPECT_NE(o.Parse.Failures[0].find(name), std::string::npos) << o.Parse.Failures[0];
    Bitmap b;
    const FileResult r = LoadRaster(dir_ + "/" + name, b);
    EXPECT_NE(r.Message().find(reason), std::string::npos) << r.Message();
  }
}

// An output named like a picture or project that is a folder: every
// writer, streamed or not, says so.
TEST_F(BatchErrors, AnOutputThatIsAFolderSaysSo) {
  const std::string a = Picture("a.bmp", 4, 3);
  for (const char* out : {"o.jpg", "o.bmp", "o.gif", "o.ris", "o.riz"}) {
    SCOPED_TRACE(out);
    std::filesystem::create_directories(dir_ + "/" + out);
    mgr_.FreeImageList(list_);
    const CommandLineOutcome o =
        RunCommandLineStreamed(mgr_, {a, "-Out", dir_ + "/" + out}, list_, clWhite, nullptr);
    EXPECT_EQ(o.ExitStatus(), 1);
    EXPECT_NE(o.OutputError.find("it is a folder"), std::string::npos) << o.OutputError;
  }
}

TEST_F(BatchErrors, AFailedProjectSaveNamesItsOwnCause) {
  const std::string a = Picture("a.bmp", 4, 3);
  // The folder named for the output is a file: the project writer's error
  // is the one reported, not the picture writer's list of extensions.
  tvtest::WriteAll(dir_ + "/plain", {'x'});
  for (const char* out : {"/plain/p.ris", "/plain/p.riz"}) {
    SCOPED_TRACE(out);
    const CommandLineOutcome o = Run({a, "-Out", dir_ + out});
    EXPECT_EQ(o.ExitStatus(), 1);
    EXPECT_EQ(o.OutputError.find("only .bmp"), std::string::npos) << o.OutputError;
    EXPECT_NE(o.OutputError.find("Save RI"), std::string::npos) << o.OutputError;
  }
}

// The executable: a project that used to abort it, and the editor asked
// for where there is no display.
TEST_F(BatchErrors, TheExecutableReportsInsteadOfAborting) {
  const std::string exe = std::string(TOLLVANE_BINARY_DIR) + "/tollvane";
  if (!Exists(exe)) GTEST_SKIP() << "no executable at " << exe;
  const std::string a = Picture("a.bmp", 4, 3);
  const std::string edge = Project("edge.ris", {{2147483647, 0}});
  const auto run = [&](const std::string& args, std::string* err) { return RunExe(args, err); };
  std::string err;
  EXPECT_EQ(run("'" + edge + "' '" + a + "' -Out '" + dir_ + "/o.bmp' -Close", &err), 1);
  EXPECT_NE(err.find("edge.ris"), std::string::npos) << err;
  EXPECT_TRUE(Exists(dir_ + "/o.bmp")) << "the good input is still written";
  // Without -Close and without a display: a clear message, or the batch
  // work when an output was asked for.
  EXPECT_EQ(run("'" + a + "'", &err), 1);
  EXPECT_NE(err.find("needs a display"), std::string::npos) << err;
  EXPECT_EQ(run("'" + a + "' -Out '" + dir_ + "/n.bmp'", &err), 0) << err;
  EXPECT_TRUE(Exists(dir_ + "/n.bmp"));
  // A low decode budget from the environment refuses what exceeds it.
  const std::string big = Picture("big.bmp", 2000, 1000);
  EXPECT_EQ(run("'" + big + "' '" + big + "' -Out '" + dir_ + "/b.bmp' -Close", &err), 0) << err;
  const std::string low = "TOLLVANE_DECODE_BUDGET_MB=8 '" + exe + "'";
  const int rc = std::system(("env -u DISPLAY " + low + " '" + big + "' '" + big + "' -Out '" +
                              dir_ + "/c.bmp' -Close 2>" + dir_ + "/stderr.txt")
                                 .c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);
}

// Pipes and devices among the inputs neither stall the run nor count as
// pictures (a pipe nobody writes would block an open for ever).
TEST_F(BatchErrors, PipesAndDevicesAmongTheInputsDoNotStallTheRun) {
  if (!Exists(std::string(TOLLVANE_BINARY_DIR) + "/tollvane")) GTEST_SKIP() << "no executable";
  std::string err;
  std::filesystem::create_directories(dir_ + "/in");
  ASSERT_TRUE(SaveRaster(dir_ + "/in/b.bmp", tvtest::SolidBitmap(4, 3, RGBColor(1, 2, 3))));
  ASSERT_EQ(mkfifo((dir_ + "/in/pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir_ + "/in/pipe.jpg").c_str(), 0600), 0);
  EXPECT_EQ(RunExe("-Inn '" + dir_ + "/in' -Out '" + dir_ + "/p.bmp' -Close", &err), 0) << err;
  EXPECT_TRUE(Exists(dir_ + "/p.bmp"));
  for (const char* folder : {"/dev", "/proc"}) {
    const auto start = std::chrono::steady_clock::now();
    const int rc =
        RunExe(std::string("-Inn ") + folder + " -Out '" + dir_ + "/q.bmp' -Close", &err);
    EXPECT_TRUE(rc == 0 || rc == 1) << folder << " " << rc << " " << err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << folder;
  }
}

}  // namespace
