// Saves and loads killed at random moments (SIGKILL: no handler runs): the
// target stays whole, old or new; no unencrypted copy of a protected project
// ever lies on disk; and after the next run no temporary file of ours is
// left anywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/temp_files.h"
#include "test_support.h"

using namespace tv;

namespace {

namespace fs = std::filesystem;

// "tollvane-<digits>-..." : a temporary file or folder of ours.
bool OursByName(const std::string& name) {
  if (name.rfind("tollvane-", 0) != 0) return false;
  size_t i = 9;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  return i > 9 && i < name.size() && name[i] == '-';
}

bool StartsLikeProject(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  char head[18] = {};
  f.read(head, sizeof head);
  return f.gcount() == 18 && head[0] == 17 && strncasecmp(head + 1, "RIS File Identity", 17) == 0;
}

class Leftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = std::string(TOLLVANE_BINARY_DIR) + "/tollvane";
    dir_ = tvtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (const char* d : {"/out", "/secret", "/data", "/run", "/tmp"})
      fs::create_directories(dir_ + d);
    chmod((dir_ + "/run").c_str(), 0700);
    // Every folder the program may use lies in the test's folder.
    Set("XDG_DATA_HOME", dir_ + "/data");
    Set("XDG_RUNTIME_DIR", dir_ + "/run");
    Set("TMPDIR", dir_ + "/tmp");
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
  }
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? old : "");
    setenv(name.c_str(), value.c_str(), 1);
  }

  // Starts the batch mode; kills it after `killAfterUs` (a negative value
  // lets it finish). Returns how long it ran.
  std::chrono::microseconds Run(const std::vector<std::string>& args, long killAfterUs) {
    std::vector<char*> argv{const_cast<char*>(exe_.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(const_cast<char*>("-Close"));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      execv(exe_.c_str(), argv.data());
      _exit(127);
    }
    if (killAfterUs >= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
      kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (killAfterUs < 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  // Every file and folder of ours under the test's folder.
  std::vector<std::string> OursAnywhere() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (OursByName(e.path().filename().string())) found.push_back(e.path().string());
    return found;
  }
  // Files in the clear that hold a project, outside the folder of .ris outputs.
  std::vector<std::string> ClearProjectsOutsideOut() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file() && e.path().parent_path() != fs::path(dir_ + "/out") &&
          StartsLikeProject(e.path()))
        found.push_back(e.path().string());
    return found;
  }

  std::string exe_, dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(Leftovers, KilledSavesAndLoadsLeaveNothingBehind) {
  if (!fs::exists(exe_)) GTEST_SKIP() << "no executable at " << exe_;
  // Large enough that a save takes some milliseconds, small enough for a
  // quick test; noise, so that compression takes its time too.
  ASSERT_TRUE(SaveRaster(dir_ + "/in.bmp", tvtest::RandomBitmap(900, 700, 5)));
  struct Job {
    std::vector<std::string> args;
    std::string target;
  };
  const std::string riz = dir_ + "/secret/p.riz";
  const std::vector<Job> jobs = {
      {{"-Inn", dir_ + "/in.bmp", "-Out", dir_ + "/out/p.ris"}, dir_ + "/out/p.ris"},
      {{"-Inn", dir_ + "/in.bmp", "-Out", riz}, riz},
      {{"-Inn", dir_ + "/in.bmp", "-Out", dir_ + "/out/p.jpg"}, dir_ + "/out/p.jpg"},
      {{"-Inn", dir_ + "/in.bmp", "-Out", dir_ + "/out/p.bmp"}, dir_ + "/out/p.bmp"},
      // A load of the protected project.
      {{riz, "-Out", dir_ + "/out/from-riz.bmp"}, dir_ + "/out/from-riz.bmp"},
  };
  // Each once to the end: the targets exist, and each job's length is known.
  std::vector<long> lengthUs;
  for (const Job& j : jobs) lengthUs.push_back(static_cast<long>(Run(j.args, -1).count()));

  std::mt19937 random(28);
  for (int round = 0; round < 4; ++round) {
    for (size_t k = 0; k < jobs.size(); ++k) {
      Run(jobs[k].args, std::uniform_int_distribution<long>(0, lengthUs[k])(random));
      // Never, not even before the next run, a copy of the protected project in the clear.
      EXPECT_EQ(ClearProjectsOutsideOut(), std::vector<std::string>{}) << "job " << k;
    }
  }
  // Killed between naming a file and renaming it, a save may leave that
  // name; the next run (its start, its save in the same folder) removes it.
  for (const Job& j : jobs) Run(j.args, -1);
  EXPECT_EQ(OursAnywhere(), std::vector<std::string>{});
  EXPECT_EQ(ClearProjectsOutsideOut(), std::vector<std::string>{});

  // Every target whole.
  TRasImageManager m;
  for (const Job& j : jobs) {
    SCOPED_TRACE(j.target);
    const std::string ext = j.target.substr(j.target.size() - 4);
    if (ext == ".ris" || ext == ".riz") {
      TRasImageList list;
      const FileResult r = m.LoadProject(j.target, list);
      EXPECT_TRUE(r) << r.Message();
      EXPECT_EQ(list.size(), 1u);
      m.FreeImageList(list);
    } else {
      Bitmap b;
      const FileResult r = LoadRaster(j.target, b);
      EXPECT_TRUE(r) << r.Message();
      EXPECT_EQ(b.Width(), 900);
    }
  }
}

// What a killed process left is removed; what a running one holds stays.
TEST_F(Leftovers, OnlyTheFilesOfProcessesThatAreGoneAreRemoved) {
  const std::string folder = dir_ + "/out/";
  const pid_t gone = [] {
    const pid_t p = fork();
    if (p == 0) _exit(0);
    waitpid(p, nullptr, 0);
    return p;
  }();
  const std::string mine = "tollvane-" + std::to_string(getpid()) + "-abc123";
  const std::string dead = "tollvane-" + std::to_string(gone) + "-abc123";
  for (const std::string& name : {mine + ".tmp", dead + ".tmp"})
    tvtest::WriteAll(folder + name, {1});
  for (const std::string& name : {mine, dead}) {
    fs::create_directories(folder + name);
    tvtest::WriteAll(folder + name + "/zip.tmp.1", {2});
  }
  // Names that only look similar are someone else's.
  for (const char* name : {"tollvane-thumbnail-abc123", "tollvane-1-x.tmp", "tollvane-share-abcdef",
                           "tollvane-12-abc123.txt"})
    tvtest::WriteAll(folder + name, {3});
  EXPECT_EQ(RemoveStaleTempFiles(folder), 2);
  EXPECT_TRUE(fs::exists(folder + mine + ".tmp"));
  EXPECT_TRUE(fs::exists(folder + mine + "/zip.tmp.1"));
  EXPECT_FALSE(fs::exists(folder + dead + ".tmp"));
  EXPECT_FALSE(fs::exists(folder + dead));
  for (const char* name : {"tollvane-thumbnail-abc123", "tollvane-1-x.tmp", "tollvane-share-abcdef",
                           "tollvane-12-abc123.txt"})
    EXPECT_TRUE(fs::exists(folder + name)) << name;
}

}  // namespace
