// Saves keep what the user set on the file they replace, never write
// through a link, work for names at the length limit, and leave no
// temporary file behind, also when the program is interrupted. Settings
// files of absurd size are left alone; RIZ errors name their cause.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/atomic_file.h"
#include "model/io/temp_files.h"
#include "model/project/riz_file.h"
#include "model/project/riz_password.h"
#include "model/shell/ini_settings.h"
#include "test_support.h"

using namespace tv;

namespace {

mode_t ModeOf(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

int FilesIn(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

class AtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tvtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    layers_.push_back(mgr_.CreateBlankImage("a", false, RGBColor(1, 2, 3), 5, 4));
  }
  void TearDown() override {
    mgr_.FreeImageList(layers_);
    SetRizPassword("");
  }
  // Every writer of the program, by the file it writes.
  FileResult Save(const std::string& path) {
    const std::string ext = path.substr(path.size() - 4);
    if (ext == ".ris" || ext == ".riz") return mgr_.SaveProject(path, layers_);
    if (ext == ".ini") {
      IniSettings ini(path);
      ini.WriteInteger("S", "k", 1);
      return ini.Flush() ? FileResult() : FileResult::Fail("settings not written");
    }
    return SaveRaster(path, *layers_[0]->Image);
  }

  std::string dir_;
  TRasImageManager mgr_;
  TRasImageList layers_;
};

TEST_F(AtomicSave, ReplacedFilesKeepTheirPermissions) {
  for (const char* name : {"p.bmp", "p.jpg", "p.gif", "p.ris", "p.riz", "p.ini"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ + "/" + name;
    tvtest::WriteAll(path, {'o', 'l', 'd'});
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const FileResult r = Save(path);
    ASSERT_TRUE(r) << r.Message();
    EXPECT_EQ(ModeOf(path), 0600u);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Save(path));
    EXPECT_EQ(ModeOf(path), 0640u);
  }
  // A new file has the usual permissions of new files.
  const mode_t mask = umask(022);
  ASSERT_TRUE(Save(dir_ + "/new.bmp"));
  umask(mask);
  EXPECT_EQ(ModeOf(dir_ + "/new.bmp"), 0644u);
  EXPECT_EQ(FilesIn(dir_), 7) << "no temporary file is left";
}

TEST_F(AtomicSave, AWriteProtectedFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "every file is writable for root";
  const std::string path = dir_ + "/locked.bmp";
  tvtest::WriteAll(path, {'o', 'l', 'd'});
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  const FileResult r = Save(path);
  ASSERT_FALSE(r);
  EXPECT_NE(r.Message().find("write-protected"), std::string::npos) << r.Message();
  EXPECT_EQ(tvtest::ReadAll(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(AtomicSave, ALinkIsReplacedNotWrittenThrough) {
  const std::string real = dir_ + "/real.bmp", link = dir_ + "/link.bmp";
  tvtest::WriteAll(real, {'o', 'l', 'd'});
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ASSERT_TRUE(Save(link));
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is now the saved file";
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "with the permissions of the file it showed";
  EXPECT_EQ(tvtest::ReadAll(real), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(AtomicSave, NamesAtTheLengthLimitCanBeSaved) {
  const long max = pathconf(dir_.c_str(), _PC_NAME_MAX);
  ASSERT_GT(max, 20);
  for (const char* ext : {".bmp", ".ris", ".riz"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir_ + "/" + std::string(static_cast<size_t>(max) - 4, 'n') + ext;
    const FileResult r = Save(path);
    ASSERT_TRUE(r) << r.Message();
    TRasImageList back;
    if (std::string(ext) != ".bmp") {
      ASSERT_TRUE(mgr_.LoadProject(path, back));
      EXPECT_EQ(back.size(), 1u);
      mgr_.FreeImageList(back);
    }
  }
}

TEST_F(AtomicSave, TemporaryFilesAreRemovedWhenTheProgramIsInterrupted) {
  // A file, and a private folder with files another library made in it.
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const std::string temp = dir_ + "/half-written.tmp", folder = dir_ + "/private";
    tvtest::WriteAll(temp, {'x'});
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 300; ++i)
      tvtest::WriteAll(folder + "/archive.tmp." + std::to_string(i), {'y'});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(sig, SIG_DFL);
      TempFileGuard file(temp), dir;
      dir.SetFolder(folder);
      raise(sig);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
        << "the process still ends by the signal";
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
  {
    TempFileGuard a(dir_ + "/a"), b(dir_ + "/b");
    EXPECT_GE(RegisteredTempFiles(), 2);
  }
  EXPECT_EQ(RegisteredTempFiles(), 0);
}

TEST_F(AtomicSave, AnOversizedSettingsFileIsNeitherReadNorRewritten) {
  const std::string path = dir_ + "/huge.ini";
  {
    std::ofstream f(path);
    f << "[S]\nk=7\n";
  }
  std::filesystem::resize_file(path, kMaxSettingsFileSize + 1);  // sparse: no disk used
  IniSettings ini(path);
  EXPECT_NE(ini.LoadError().find("huge.ini"), std::string::npos) << ini.LoadError();
  EXPECT_EQ(ini.ReadInteger("S", "k", 3), 3) << "the defaults stay";
  ini.WriteInteger("S", "k", 9);
  EXPECT_FALSE(ini.Flush());
  EXPECT_EQ(std::filesystem::file_size(path), kMaxSettingsFileSize + 1);
  IniSettings normal(dir_ + "/p.ini");
  EXPECT_TRUE(normal.LoadError().empty());
}

TEST_F(AtomicSave, RizErrorsNameTheirCause) {
  // The entry is not a project.
  const std::string text = dir_ + "/notes.ris";
  std::ofstream(text) << "just some text, long enough to look like something";
  const std::string archive = dir_ + "/notes.riz";
  ASSERT_TRUE(WriteRizArchive(archive, text, RizPassword()));
  TRasImageList list;
  FileResult r = mgr_.LoadRiz(archive, list);
  ASSERT_FALSE(r);
  EXPECT_NE(r.Message().find("is not a RIS file"), std::string::npos) << r.Message();

  // A project saved with one password and read with others: every wrong
  // password is named as such, also the ones that pass the one-byte check
  // (about one in 256).
  TRasImageList big;
  big.push_back(mgr_.CreateBlankImage("b", false, clWhite, 64, 64));
  *big[0]->Image = tvtest::RandomBitmap(64, 64, 3);
  SetRizPassword("right one");
  const std::string project = dir_ + "/p.riz";
  ASSERT_TRUE(mgr_.SaveProject(project, big));
  for (int i = 0; i < 600; ++i) {
    SetRizPassword("wrong " + std::to_string(i));
    r = mgr_.LoadRiz(project, list);
    ASSERT_FALSE(r);
    ASSERT_NE(r.Message().find("password is wrong"), std::string::npos) << i << ": " << r.Message();
  }
  // Damaged data with the right password is damage, not a wrong password.
  SetRizPassword("right one");
  auto bytes = tvtest::ReadAll(project);
  bytes[bytes.size() / 2] ^= 0x5A;
  tvtest::WriteAll(dir_ + "/damaged.riz", bytes);
  std::filesystem::copy_file(project, dir_ + "/p2.riz");
  r = mgr_.LoadRiz(dir_ + "/damaged.riz", list);
  ASSERT_FALSE(r);
  EXPECT_NE(r.Message().find("damaged"), std::string::npos) << r.Message();
  // No message carries a line break or a temporary file's name.
  tvtest::WriteAll(dir_ + "/zip.riz", {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'});
  r = mgr_.LoadRiz(dir_ + "/zip.riz", list);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.Message().find('\n'), std::string::npos) << r.Message();
  EXPECT_NE(r.Message().find("is not a valid Zip file."), std::string::npos) << r.Message();
  EXPECT_TRUE(list.empty());
  mgr_.FreeImageList(big);
}

}  // namespace
