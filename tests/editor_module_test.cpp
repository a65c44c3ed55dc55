// The executable and its editor module: a batch run loads no Qt, the editor
// opens from the module beside the executable, and a missing module is
// reported clearly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace {

const std::string kBin = TOLLVANE_BINARY_DIR;

bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Runs a shell command; exit status, with stdout and stderr in `out`.
int Shell(const std::string& cmd, std::string& out, const std::string& dir) {
  const std::string file = dir + "/output.txt";
  const int rc = std::system((cmd + " >'" + file + "' 2>&1").c_str());
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

class EditorModule : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Exists(kBin + "/tollvane")) GTEST_SKIP() << "no executable";
    if (!Exists(kBin + "/tollvane-editor.so")) GTEST_SKIP() << "built without the editor";
    dir_ = tvtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir_;
};

TEST_F(EditorModule, TheExecutableNeedsNoQtAndTheModuleDoes) {
  std::string out;
  ASSERT_EQ(Shell("ldd '" + kBin + "/tollvane'", out, dir_), 0);
  EXPECT_EQ(out.find("libQt"), std::string::npos) << out;
  ASSERT_EQ(Shell("ldd '" + kBin + "/tollvane-editor.so'", out, dir_), 0);
  EXPECT_NE(out.find("libQt6Widgets"), std::string::npos) << out;
}

TEST_F(EditorModule, AMissingModuleIsNamedAndTheBatchModeStillWorks) {
  const std::string exe = dir_ + "/tollvane";
  std::filesystem::copy_file(kBin + "/tollvane", exe);
  std::string out;
  EXPECT_EQ(Shell("QT_QPA_PLATFORM=offscreen '" + exe + "'", out, dir_), 1);
  EXPECT_NE(out.find(dir_ + "/tollvane-editor.so"), std::string::npos) << out;
  EXPECT_EQ(Shell("'" + exe + "' --help", out, dir_), 0);
  EXPECT_EQ(out.rfind("[ tollvane ] Commandline Options:", 0), 0u) << out;
}

TEST_F(EditorModule, TheEditorStartsFromTheModule) {
  // A copy of both files, so that the settings the editor writes beside the
  // executable land in the test's folder.
  for (const char* f : {"tollvane", "tollvane-editor.so"})
    std::filesystem::copy_file(kBin + "/" + f, dir_ + "/" + f);
  std::string out;
  const int rc = Shell("TOLLVANE_EXIT_AFTER_FIRST_PAINT=1 QT_QPA_PLATFORM=offscreen HOME='" + dir_ +
                           "' XDG_DATA_HOME='" + dir_ + "' timeout 120 '" + dir_ + "/tollvane'",
                       out, dir_);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("first paint after"), std::string::npos) << out;
}

}  // namespace
