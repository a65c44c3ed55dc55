// The file managers' thumbnailer: size rule, block means against a model
// of their own, and the program end to end against the batch mode's output;
// how it is called, where it writes, and the inputs it must not be held or
// swamped by.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/ras_image.h"
#include "model/codecs/png_codec.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "test_support.h"
#include "thumbnailer/thumbnail.h"

using namespace tv;

namespace {

const std::string kBin = TOLLVANE_BINARY_DIR;

// Each source pixel goes to the last destination block whose start
// (x * sw / dw) lies at or before it; the blocks' sums and counts give
// means rounded half up.
Bitmap BlockMeansModel(const Bitmap& src, int32_t dw, int32_t dh) {
  const int32_t sw = src.Width(), sh = src.Height();
  const auto owner = [](int32_t s, int32_t srcSize, int32_t dstSize) {
    int32_t d = 0;
    while (d + 1 < dstSize && int64_t{d + 1} * srcSize / dstSize <= s) ++d;
    return d;
  };
  std::vector<uint64_t> sum(size_t(dw) * dh * 3), count(size_t(dw) * dh);
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw; ++x) {
      const size_t d = size_t(owner(y, sh, dh)) * dw + owner(x, sw, dw);
      ++count[d];
      for (int c = 0; c < 3; ++c) sum[d * 3 + c] += src.ScanLine(y)[x * 3 + c];
    }
  Bitmap out(dw, dh, PixelFormat::Bit24);
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = 0; x < dw; ++x) {
      const size_t d = size_t(y) * dw + x;
      for (int c = 0; c < 3; ++c)
        out.ScanLine(y)[x * 3 + c] =
            static_cast<uint8_t>((2 * sum[d * 3 + c] + count[d]) / (2 * count[d]));
    }
  return out;
}

int RunShell(const std::string& command) {
  const int rc = std::system((command + " </dev/null").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Output and exit status of a shell command (stdout and stderr apart).
struct Captured {
  int status = -1;
  std::string out, err;
};
Captured RunCapture(const std::string& command, const std::string& dir) {
  Captured r;
  r.status = RunShell(command + " >'" + dir + "/stdout' 2>'" + dir + "/stderr'");
  const auto text = [](const std::string& path) {
    const std::vector<uint8_t> b = tvtest::ReadAll(path);
    return std::string(b.begin(), b.end());
  };
  r.out = text(dir + "/stdout");
  r.err = text(dir + "/stderr");
  return r;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

Bitmap ReadPngFile(const std::string& path) {
  const std::vector<uint8_t> bytes = tvtest::ReadAll(path);
  Bitmap b;
  const FileResult r = ReadPng(bytes.data(), bytes.size(), b, path);
  EXPECT_TRUE(r.Ok()) << r.Message();
  return b;
}

TEST(Thumbnail, SizeKeepsTheShapeAndNeverEnlarges) {
  struct Case {
    int32_t w, h, size, tw, th;
  } cases[] = {
      {480, 320, 128, 128, 85},                                                      // 85.33
      {320, 480, 128, 85, 128}, {480, 480, 100, 100, 100}, {100, 50, 128, 100, 50},  // fits: kept
      {128, 20, 128, 128, 20},  {1000, 1, 128, 128, 1},  // never below one pixel
      {10, 5, 3, 3, 2},                                  // 1.5 rounds to even
      {14, 5, 4, 4, 1},                                  // 1.43
  };
  for (const Case& c : cases) {
    int32_t tw = 0, th = 0;
    ThumbnailSize(c.w, c.h, c.size, tw, th);
    EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h << " in " << c.size;
    EXPECT_EQ(th, c.th) << c.w << "x" << c.h << " in " << c.size;
  }
}

TEST(Thumbnail, BlockMeansMatchTheModel) {
  struct Case {
    int32_t sw, sh, dw, dh;
  } cases[] = {{37, 23, 10, 7}, {5, 5, 2, 3}, {64, 48, 64, 48}, {301, 7, 128, 1}, {9, 200, 1, 64}};
  uint32_t seed = 7;
  for (const Case& c : cases) {
    const Bitmap src = tvtest::RandomBitmap(c.sw, c.sh, seed++);
    const std::string label = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                              std::to_string(c.dw) + "x" + std::to_string(c.dh);
    EXPECT_TRUE(tvtest::SamePixels(ShrinkByBlockMeans(src, c.dw, c.dh),
                                   BlockMeansModel(src, c.dw, c.dh), label));
  }
  // A 2 x 2 checker of black and white is 127.5 on average: rounded up.
  Bitmap checker = tvtest::SolidBitmap(2, 2, clBlack);
  for (int c = 0; c < 3; ++c) checker.ScanLine(0)[c] = checker.ScanLine(1)[3 + c] = 255;
  EXPECT_EQ(tvtest::PixelAt(ShrinkByBlockMeans(checker, 1, 1), 0, 0).R, 128);
}

class ThumbnailerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tvtest::TempDir("thumbnailer");
    // Settings and work files of these runs stay in the test's folder.
    env_ = "env -u TOLLVANE_RIZ_PASSWORD XDG_DATA_HOME='" + dir_ + "/data' HOME='" + dir_ + "' ";
    sample_ = kBin + "/sample.ris";
    thumbnailer_ = kBin + "/tollvane-thumbnailer";
    ASSERT_TRUE(Exists(sample_));
  }
  // The batch mode's flattened picture of a project.
  Bitmap Flattened(const std::string& project) {
    const std::string bmp = dir_ + "/flat.bmp";
    EXPECT_EQ(
        RunShell(env_ + "'" + kBin + "/tollvane' -Inn '" + project + "' -Out '" + bmp + "' -Close"),
        0);
    Bitmap b;
    TRasManager raster;
    EXPECT_TRUE(raster.LoadRasterFile(bmp, &b));
    return b;
  }
  std::string dir_, env_, sample_, thumbnailer_;
};

TEST_F(ThumbnailerProgram, GivesTheFlattenedPictureScaled) {
  const Bitmap flat = Flattened(sample_);
  ASSERT_TRUE(flat.HasPixels());
  // The archive form of the same project, under the default password.
  const std::string riz = dir_ + "/sample.riz";
  ASSERT_EQ(
      RunShell(env_ + "'" + kBin + "/tollvane' -Inn '" + sample_ + "' -Out '" + riz + "' -Close"),
      0);
  // GNOME's thumbnail sandbox hands over a renamed copy.
  const std::string renamed = dir_ + "/gnome-desktop-file-to-thumbnail.riz";
  std::filesystem::copy_file(riz, renamed);
  for (const std::string& project : {sample_, riz, renamed}) {
    for (int size : {100, 256, 1000}) {
      const std::string png = dir_ + "/thumb-" + std::to_string(size) + ".png";
      ASSERT_EQ(RunShell(env_ + "'" + thumbnailer_ + "' -s " + std::to_string(size) + " '" +
                         project + "' '" + png + "'"),
                0);
      int32_t tw = 0, th = 0;
      ThumbnailSize(flat.Width(), flat.Height(), size, tw, th);
      const Bitmap thumb = ReadPngFile(png);
      ASSERT_EQ(thumb.Width(), tw) << project << " at " << size;
      ASSERT_EQ(thumb.Height(), th) << project << " at " << size;
      EXPECT_LE(std::max(tw, th), size);
      EXPECT_TRUE(tvtest::SamePixels(thumb, BlockMeansModel(flat, tw, th),
                                     project + " at " + std::to_string(size)));
    }
  }
}

TEST_F(ThumbnailerProgram, AnUnknownPasswordOrABadFileGivesNoThumbnailAndNoQuestion) {
  const std::string locked = dir_ + "/locked.riz";
  ASSERT_EQ(RunShell("TOLLVANE_RIZ_PASSWORD=not-the-default XDG_DATA_HOME='" + dir_ + "/data' '" +
                     kBin + "/tollvane' -Inn '" + sample_ + "' -Out '" + locked + "' -Close"),
            0);
  const std::string damaged = dir_ + "/damaged.ris";
  std::vector<uint8_t> bytes = tvtest::ReadAll(sample_);
  bytes.resize(bytes.size() / 3);
  tvtest::WriteAll(damaged, bytes);
  const std::string text = dir_ + "/notes.ris";
  tvtest::WriteAll(text, {'h', 'e', 'l', 'l', 'o'});
  for (const std::string& input : {locked, damaged, text, dir_ + "/missing.ris"}) {
    const std::string png = dir_ + "/none.png";
    // `timeout`: a question would wait for an answer that never comes.
    EXPECT_EQ(RunShell(env_ + "timeout 60 '" + thumbnailer_ + "' -s 64 '" + input + "' '" + png +
                       "' 2>/dev/null"),
              1)
        << input;
    EXPECT_FALSE(Exists(png)) << input;
  }
  // The archive's own password opens it.
  EXPECT_EQ(RunShell("TOLLVANE_RIZ_PASSWORD=not-the-default XDG_DATA_HOME='" + dir_ + "/data' '" +
                     thumbnailer_ + "' '" + locked + "' '" + dir_ + "/open.png'"),
            0);
  EXPECT_EQ(ReadPngFile(dir_ + "/open.png").Width(), 128);
}

TEST_F(ThumbnailerProgram, HelpAndVersionGoToStandardOutputAWrongCallGivesItsReason) {
  const std::string bin = env_ + "'" + thumbnailer_ + "' ";
  for (const char* ask : {"--help", "--version"}) {
    const Captured r = RunCapture(bin + ask, dir_);
    EXPECT_EQ(r.status, 0) << ask;
    EXPECT_TRUE(r.err.empty()) << ask << ": " << r.err;
    EXPECT_NE(r.out.find(std::string(ask) == "--help" ? "usage: tollvane-thumbnailer"
                                                      : "tollvane-thumbnailer 0."),
              std::string::npos)
        << r.out;
  }
  const std::string out = dir_ + "/x.png";
  struct Case {
    std::string args, reason;
  } cases[] = {
      {"", "no project and no output file given"},
      {"'" + sample_ + "'", "no output file given"},
      {"-s 0 '" + sample_ + "' '" + out + "'", "the size must be a number from 1 to 4096"},
      {"-s 12x '" + sample_ + "' '" + out + "'", "not \"12x\""},
      {"-s '" + sample_ + "' '" + out + "'", "the size must be a number"},
      {"-s", "-s needs a size"},
      {"-s 64 '" + sample_ + "' '" + out + "' extra", "too many arguments: \"extra\""},
      {"-x '" + sample_ + "' '" + out + "'", "unknown option \"-x\""},
  };
  for (const Case& c : cases) {
    const Captured r = RunCapture(bin + c.args, dir_);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_TRUE(r.out.empty()) << c.args;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find("usage: tollvane-thumbnailer"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(out)) << c.args;
  }
  // After --, a name that starts with a dash is a file.
  std::filesystem::copy_file(sample_, dir_ + "/-dash.ris");
  EXPECT_EQ(RunShell("cd '" + dir_ + "' && " + bin + "-s 32 -- -dash.ris -dash.png"), 0);
  EXPECT_EQ(ReadPngFile(dir_ + "/-dash.png").Width(), 32);
}

// XFCE's thumbnail service makes the output file and reads it through the
// descriptor it holds: the picture must arrive in that very file, and a
// longer old content must not trail behind it.
TEST_F(ThumbnailerProgram, WritesIntoTheOutputFileItHolds) {
  const std::string out = dir_ + "/held.png";
  tvtest::WriteAll(out, std::vector<uint8_t>(1 << 20, 'x'));
  const int held = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct stat before {};
  ASSERT_EQ(::fstat(held, &before), 0);
  ASSERT_EQ(RunShell(env_ + "'" + thumbnailer_ + "' -s 64 '" + sample_ + "' '" + out + "'"), 0);
  std::vector<uint8_t> seen(2 << 20);
  const ssize_t n = ::pread(held, seen.data(), seen.size(), 0);
  ::close(held);
  ASSERT_GT(n, 8);
  seen.resize(static_cast<size_t>(n));
  EXPECT_EQ(seen, tvtest::ReadAll(out)) << "the file held open is not the one written";
  Bitmap b;
  ASSERT_TRUE(ReadPng(seen.data(), seen.size(), b, out).Ok());
  EXPECT_EQ(b.Width(), 64);
  struct stat after {};
  ASSERT_EQ(::stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// The project handed over as its own output would be replaced by a PNG.
TEST_F(ThumbnailerProgram, AnOutputThatIsTheProjectIsRefused) {
  const std::string project = dir_ + "/mine.ris";
  std::filesystem::copy_file(sample_, project);
  std::filesystem::create_symlink(project, dir_ + "/link.png");
  std::filesystem::create_hard_link(project, dir_ + "/hard.png");
  const std::vector<uint8_t> bytes = tvtest::ReadAll(project);
  for (const std::string& out : {project, dir_ + "/link.png", dir_ + "/hard.png"}) {
    const Captured r =
        RunCapture(env_ + "'" + thumbnailer_ + "' '" + project + "' '" + out + "'", dir_);
    EXPECT_EQ(r.status, 2) << out;
    EXPECT_NE(r.err.find("is the project itself"), std::string::npos) << r.err;
    EXPECT_EQ(tvtest::ReadAll(project), bytes) << out;
  }
}

// A named pipe, a device or a folder given as the project: refused at once,
// never opened for a read that would wait for ever.
TEST_F(ThumbnailerProgram, APipeOrDeviceAsTheProjectIsRefusedWithoutWaiting) {
  const std::string fifo = dir_ + "/pipe.ris";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ + "/folder.ris");
  std::filesystem::create_symlink(fifo, dir_ + "/link-to-pipe.riz");
  for (const std::string& input :
       {fifo, dir_ + "/link-to-pipe.riz", std::string("/dev/zero"), dir_ + "/folder.ris"}) {
    // `timeout`: a thumbnailer that waits on the pipe ends with 124.
    const Captured r = RunCapture(
        env_ + "timeout 20 '" + thumbnailer_ + "' '" + input + "' '" + dir_ + "/out.png'", dir_);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_NE(r.err.find(input), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir_ + "/out.png")) << input;
  }
}

// Layers far apart span a large work canvas from a file of a few hundred
// bytes: the thumbnailer's own budget (512 MB unless the settings say
// otherwise) refuses it before anything is allocated.
TEST_F(ThumbnailerProgram, AProjectOverTheThumbnailBudgetIsRefused) {
  const auto spread = [&](const std::string& path, int32_t far) {
    TRasImageManager manager;
    TRasImageList layers;
    for (int32_t at : {0, far}) {
      auto l = std::make_unique<TRasImage>();
      *l->Image = tvtest::SolidBitmap(1, 1, 0x0000FF);
      l->Width = l->Height = 1, l->Left = l->Top = at, l->Name = "dot";
      layers.push_back(std::move(l));
    }
    ASSERT_TRUE(manager.SaveRisFile(path, layers, 0)) << manager.LastError;
  };
  const std::string bomb = dir_ + "/bomb.ris", small = dir_ + "/small.ris";
  spread(bomb, 15999);  // 16000 x 16000: 768 MB of canvas
  spread(small, 699);   // 700 x 700: 1.4 MB
  EXPECT_LT(std::filesystem::file_size(bomb), 4096u);
  const auto run = [&](const std::string& project) {
    return RunCapture(env_ + "'" + thumbnailer_ + "' '" + project + "' '" + dir_ + "/b.png'", dir_);
  };
  Captured r = run(bomb);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the decode budget is 512 MB"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(dir_ + "/b.png"));
  EXPECT_EQ(run(small).status, 0);
  // The setting lowers the budget (the settings file of the work folder;
  // one beside the program in the build tree would win).
  if (Exists(kBin + "/tollvane.ini")) GTEST_SKIP() << "a settings file lies beside the program";
  std::filesystem::create_directories(dir_ + "/data/tollvane");
  const std::string ini = "[Thumbnailer]\nDecodeBudgetMB=1\n";
  tvtest::WriteAll(dir_ + "/data/tollvane/tollvane.ini", {ini.begin(), ini.end()});
  r = run(small);
  std::filesystem::remove(dir_ + "/data/tollvane/tollvane.ini");  // the later tests' budget
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the decode budget is 1 MB"), std::string::npos) << r.err;
}

// SIGTERM in the middle of an archive's extraction: the private folder and
// what it held are gone.
TEST_F(ThumbnailerProgram, SigtermLeavesNoFolderBehind) {
  // An archive large enough that its extraction takes a while.
  const std::string riz = dir_ + "/big.riz";
  {
    TRasImageManager manager;
    TRasImageList layers;
    auto l = std::make_unique<TRasImage>();
    *l->Image = tvtest::RandomBitmap(1500, 1500, 3);
    l->Width = l->Height = 1500, l->Name = "noise";
    layers.push_back(std::move(l));
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    ASSERT_TRUE(manager.SaveRizFile(riz, layers, 0)) << manager.LastError;
    unsetenv("XDG_DATA_HOME");
  }
  const std::string tmp = dir_ + "/tmp";
  std::filesystem::create_directory(tmp);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) && std::strncmp(*e, "XDG_DATA_HOME=", 14) &&
        std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) && std::strncmp(*e, "TOLLVANE_RIZ_PASSWORD=", 22))
      env.emplace_back(*e);
  env.push_back("TMPDIR=" + tmp);
  env.push_back("XDG_DATA_HOME=" + dir_ + "/data");
  // The archive's clear copy is staged in the per-user runtime folder, which
  // outlives the run by design; only the thumbnailer's own folder must go.
  const std::string runtime = dir_ + "/run";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  env.push_back("XDG_RUNTIME_DIR=" + runtime);
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string out = dir_ + "/big.png";
  std::vector<std::string> args = {thumbnailer_, riz, out};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto empty = [&] { return std::filesystem::is_empty(tmp); };
  bool caught = false;
  // Caught in the act: stopped while its folder exists, then terminated.
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, thumbnailer_.c_str(), nullptr, nullptr, argv.data(), envp.data()),
              0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (empty() && waitpid(pid, &status, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(pid, SIGSTOP);
    if (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
      caught = !empty();
      ::kill(pid, SIGTERM);
      ::kill(pid, SIGCONT);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      if (caught) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
      }
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp))
      left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << left.size() << " left, first " << left.front();
  }
  EXPECT_TRUE(caught) << "the thumbnailer was never seen at work";
}

// A write that fails (a full disk, a file size limit) names the file and
// the system's reason; a file the thumbnailer made is removed, one that
// was handed over is left empty.
TEST_F(ThumbnailerProgram, AFailedWriteSaysWhyAndLeavesNoPartialPicture) {
  Captured r = RunCapture(env_ + "'" + thumbnailer_ + "' '" + sample_ + "' /dev/full", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\"/dev/full\": writing the PNG data failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  // A file size limit of 1 KB (the limit's signal ignored, so the write fails).
  const std::string limited = "sh -c 'trap \"\" XFSZ; ulimit -f 2; exec \"$@\"' sh " + env_ + "'" +
                              thumbnailer_ + "' -s 512 '" + sample_ + "' ";
  const std::string made = dir_ + "/made.png", given = dir_ + "/given.png";
  r = RunCapture(limited + "'" + made + "'", dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(made));
  tvtest::WriteAll(given, {'o', 'l', 'd'});
  r = RunCapture(limited + "'" + given + "'", dir_);
  EXPECT_EQ(r.status, 1);
  ASSERT_TRUE(Exists(given));
  EXPECT_EQ(std::filesystem::file_size(given), 0u);
}

}  // namespace
