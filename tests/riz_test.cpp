// Compressed projects: archives we write open with Info-ZIP's unzip and
// hold one entry named after the archive with its comment; archives made by Info-ZIP's zip load;
// passwords, damaged archives and the work folder.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "model/document/ras_image_manager.h"
#include "model/project/riz_password.h"
#include "model/shell/app_info.h"
#include "test_support.h"

namespace {

using tv::TRasImageList;

using tvtest::ReadAll;
using tvtest::WriteAll;
// Runs cmd through the shell and collects its output. On a nonzero exit it returns "exit", the raw
// pclose status and the output, so a test that expects empty output fails, and find("exit") spots
// a failing command.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  return rc == 0 ? out : "exit " + std::to_string(rc) + ": " + out;
}

// Three layers with widths 9, 10 and 11 and height 5. Only layer 1 has a mask, 10 by 5 to match
// its image. Left is 0, -10 and -20, and Alpha is 100 to 102.
TRasImageList Project() {
  TRasImageList list;
  for (int i = 0; i < 3; ++i) {
    auto l = std::make_unique<tv::TRasImage>();
    l->Name = "layer" + std::to_string(i);
    *l->Image = tvtest::RandomBitmap(9 + i, 5, static_cast<uint32_t>(i));
    if (i == 1) *l->Mask = tvtest::RandomBitmap(10, 5, 99);
    l->Width = l->Image->Width(), l->Height = 5, l->Left = -i * 10,
    l->Alpha = static_cast<uint8_t>(100 + i);
    list.push_back(std::move(l));
  }
  return list;
}

// Checks the fields Project varies, the image pixels, and whether a mask is present.
void ExpectSame(const TRasImageList& got, const TRasImageList& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i]->Name, want[i]->Name);
    EXPECT_EQ(got[i]->Left, want[i]->Left);
    EXPECT_EQ(got[i]->Alpha, want[i]->Alpha);
    EXPECT_TRUE(tvtest::SamePixels(*got[i]->Image, *want[i]->Image));
    EXPECT_EQ(got[i]->Mask->HasPixels(), want[i]->Mask->HasPixels());
  }
}

class RizFile : public ::testing::Test {
 protected:
  void SetUp() override {
    TV_NEED_TOOL("/usr/bin/zip");
    TV_NEED_TOOL("/usr/bin/unzip");
    // Each test gets its own folder, named after the test.
    dir_ = tvtest::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The work folder lives inside the test folder, to watch for leftovers.
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    // The environment and program passwords are both cleared, so each test starts with the default
    // password.
    unsetenv("TOLLVANE_RIZ_PASSWORD");
    tv::SetRizPassword("");
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
  // Counts regular files in the work folder. Every test expects 0 after its saves and loads, so
  // extracted files that stay behind show up here.
  size_t WorkFolderFiles() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(tv::WorkFolder()))
      n += e.is_regular_file();
    return n;
  }
  std::string dir_;
  tv::TRasImageManager m_;
};

TEST_F(RizFile, WrittenArchiveOpensWithUnzip) {
  const TRasImageList project = Project();
  std::vector<std::string> completed;
  m_.OnCompleted = [&](const std::string& t, int32_t) { completed.push_back(t); };
  // The .riz extension makes SaveProjectFile write a compressed archive.
  ASSERT_TRUE(m_.SaveProjectFile(dir_ + "/Scene.riz", project)) << m_.LastError;
  EXPECT_EQ(completed.back(), "Save RIZ file Completed.");
  EXPECT_EQ(WorkFolderFiles(), 0u);
  // zipinfo -v shows the archive comment, the entry name, whether it is encrypted and how it is
  // compressed.
  const std::string listing = Shell("/usr/bin/zipinfo -v " + dir_ + "/Scene.riz");
  EXPECT_NE(listing.find("Compressed RIS File"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Scene.ris"), std::string::npos);
  EXPECT_NE(listing.find("encrypted"), std::string::npos);
  EXPECT_NE(listing.find("deflated"), std::string::npos);
  // The archive holds exactly one entry, named after the archive with .ris.
  EXPECT_EQ(Shell("/usr/bin/zipinfo -1 " + dir_ + "/Scene.riz"), "Scene.ris\n");
  // The entry is the very RIS file the project saves as.
  ASSERT_TRUE(m_.SaveRisFile(dir_ + "/plain.ris", project, 0));
  // unzip -p writes the entry to standard output with the default password. Its bytes must equal a
  // plain RIS save of the same project.
  const std::string ris =
      Shell("/usr/bin/unzip -p -P WexPolaRunGim " + dir_ + "/Scene.riz Scene.ris");
  EXPECT_EQ(std::vector<uint8_t>(ris.begin(), ris.end()), ReadAll(dir_ + "/plain.ris"));
  // A wrong password makes unzip exit with a nonzero code, so Shell's output contains "exit".
  EXPECT_NE(Shell("/usr/bin/unzip -t -P wrong " + dir_ + "/Scene.riz").find("exit"),
            std::string::npos);

  TRasImageList back;
  ASSERT_TRUE(m_.LoadProjectFile(dir_ + "/Scene.riz", back)) << m_.LastError;
  EXPECT_EQ(completed.back(), "Load RIZ file Completed.");
  ExpectSame(back, project);
  EXPECT_EQ(WorkFolderFiles(), 0u);
}

TEST_F(RizFile, InfoZipArchiveLoads) {
  const TRasImageList project = Project();
  ASSERT_TRUE(m_.SaveRisFile(dir_ + "/Old.ris", project, 0));
  // zip -z reads the archive comment from standard input. With -q both commands print nothing when
  // they succeed.
  ASSERT_EQ(Shell("cd " + dir_ +
                  " && /usr/bin/zip -q -9 -P WexPolaRunGim Old.riz Old.ris && "
                  "echo 'Compressed RIS File' | /usr/bin/zip -q -z Old.riz"),
            "");
  TRasImageList back;
  ASSERT_TRUE(m_.LoadRizFile(dir_ + "/Old.riz", back)) << m_.LastError;
  ExpectSame(back, project);
  // An archive without encryption loads as well.
  ASSERT_EQ(Shell("cd " + dir_ + " && cp Old.ris Plain.ris && /usr/bin/zip -q Plain.riz Plain.ris"),
            "");
  back.clear();
  ASSERT_TRUE(m_.LoadRizFile(dir_ + "/Plain.riz", back)) << m_.LastError;
  EXPECT_EQ(back.size(), project.size());
  EXPECT_EQ(WorkFolderFiles(), 0u);
}

TEST_F(RizFile, PasswordsComeFromTheProgramTheEnvironmentOrTheQuestion) {
  const TRasImageList project = Project();
  // The environment password is used while the program password is empty.
  setenv("TOLLVANE_RIZ_PASSWORD", "FromTheEnvironment", 1);
  ASSERT_TRUE(m_.SaveRizFile(dir_ + "/Env.riz", project, 0));
  EXPECT_EQ(Shell("/usr/bin/unzip -t -P FromTheEnvironment " + dir_ + "/Env.riz").find("exit"),
            std::string::npos);
  // The environment variable is still set here, so the program password takes precedence over it.
  tv::SetRizPassword("FromTheProgram");
  ASSERT_TRUE(m_.SaveRizFile(dir_ + "/Prog.riz", project, 0));
  EXPECT_EQ(Shell("/usr/bin/unzip -t -P FromTheProgram " + dir_ + "/Prog.riz").find("exit"),
            std::string::npos);
  tv::SetRizPassword("");
  unsetenv("TOLLVANE_RIZ_PASSWORD");

  // The default password does not open Env.riz: the questions are asked,
  // and without answers (batch mode) the load fails.
  TRasImageList back;
  std::vector<std::string> asked;
  // With no OnPassword handler, nobody can answer, and the load fails with a message about the
  // password.
  EXPECT_FALSE(m_.LoadRizFile(dir_ + "/Env.riz", back));
  EXPECT_NE(m_.LastError.find("password"), std::string::npos) << m_.LastError;
  // The first answer is wrong and the second right, so exactly two password prompts are expected.
  m_.OnPassword = [&](const std::string& prompt, std::string& pw) {
    asked.push_back(prompt);
    pw = asked.size() == 1 ? "still wrong" : "FromTheEnvironment";
    return true;
  };
  m_.OnQuestion = [&](const std::string& q) {
    asked.push_back(q);
    return false;
  };
  ASSERT_TRUE(m_.LoadRizFile(dir_ + "/Env.riz", back)) << m_.LastError;
  ASSERT_EQ(asked.size(), 2u);
  // The prompt names the entry inside the archive, Env.ris, not the archive itself.
  EXPECT_EQ(asked[0], "A new password is required for \"Env.ris\"");
  EXPECT_EQ(asked[1], "Password is invalid, please retry ...");
  EXPECT_EQ(back.size(), project.size());
  asked.clear();
  // Declining the password leads to the question from OnQuestion. Its answer, false, ends the
  // load.
  m_.OnPassword = [&](const std::string& prompt, std::string&) {
    asked.push_back(prompt);
    return false;
  };
  EXPECT_FALSE(m_.LoadRizFile(dir_ + "/Env.riz", back));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1],
            "No password was entered so the file will not be extracted...\n"
            "Do you wish to continue extracting other files?");
  // A password over 80 characters is refused before any file is touched.
  tv::SetRizPassword(std::string(81, 'p'));
  EXPECT_FALSE(m_.SaveRizFile(dir_ + "/Long.riz", project, 0));
  EXPECT_NE(m_.LastError.find("Passwords must be 80 characters or less."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Long.riz"));
  tv::SetRizPassword("");
  EXPECT_EQ(WorkFolderFiles(), 0u);
}

TEST_F(RizFile, BadArchivesFailWithAClearText) {
  const TRasImageList project = Project();
  ASSERT_TRUE(m_.SaveRizFile(dir_ + "/Scene.riz", project, 0));
  TRasImageList back;
  // No entries at all: the 22-byte end record.
  std::vector<uint8_t> empty(22, 0);
  // The signature bytes of a zip end-of-central-directory record, with every count left at 0.
  empty[0] = 0x50, empty[1] = 0x4B, empty[2] = 5, empty[3] = 6;
  WriteAll(dir_ + "/Empty.riz", empty);
  EXPECT_FALSE(m_.LoadRizFile(dir_ + "/Empty.riz", back));
  // Not a zip file.
  WriteAll(dir_ + "/Junk.riz", std::vector<uint8_t>(300, 0x41));
  EXPECT_FALSE(m_.LoadRizFile(dir_ + "/Junk.riz", back));
  EXPECT_NE(m_.LastError.find("is not a valid Zip file."), std::string::npos) << m_.LastError;
  // Damaged compressed data: never a crash, a clear failure.
  std::vector<uint8_t> d = ReadAll(dir_ + "/Scene.riz");
  // Flips bits in bytes 60 to 199 of the saved archive, stopping at the end of a shorter file.
  for (size_t i = 60; i < 200 && i < d.size(); ++i) d[i] ^= 0x5A;
  WriteAll(dir_ + "/Scene2.riz", d);
  std::filesystem::rename(dir_ + "/Scene2.riz", dir_ + "/Broken.riz");
  EXPECT_FALSE(m_.LoadRizFile(dir_ + "/Broken.riz", back));
  EXPECT_FALSE(m_.LoadRizFile(dir_ + "/Missing.riz", back));
  // An entry that claims a path: matched by name only, nothing is written there.
  ASSERT_TRUE(m_.SaveRisFile(dir_ + "/x/Evil.ris", project, 0));
  // The entry is stored under a path that leaves its folder. It must not be taken as the project,
  // and nothing may be written at that path.
  Shell("cd " + dir_ + "/x && /usr/bin/zip -q -P WexPolaRunGim ../Evil.riz ../x/Evil.ris");
  EXPECT_FALSE(m_.LoadRizFile(dir_ + "/Evil.riz", back));
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(WorkFolderFiles(), 0u);
}

// A renamed archive keeps its entry's old name: the entry named after the
// archive wins, else its only top-level project opens; nothing is guessed
// among several, nor from a folder inside the archive.
TEST_F(RizFile, RenamedArchiveOpensItsOnlyProject) {
  const TRasImageList project = Project();
  TRasImageList one;
  one.push_back(std::make_unique<tv::TRasImage>());
  *one[0]->Image = tvtest::RandomBitmap(4, 3, 5);
  one[0]->Width = 4, one[0]->Height = 3, one[0]->Name = "single";
  ASSERT_TRUE(m_.SaveRizFile(dir_ + "/Scene.riz", project, 0));
  // Under the new name, the Scene.ris entry no longer matches. It still opens because it is the
  // only top-level project.
  std::filesystem::copy_file(dir_ + "/Scene.riz", dir_ + "/gnome-file-to-thumbnail.riz");
  TRasImageList back;
  ASSERT_TRUE(m_.LoadRizFile(dir_ + "/gnome-file-to-thumbnail.riz", back)) << m_.LastError;
  ExpectSame(back, project);

  ASSERT_TRUE(m_.SaveRisFile(dir_ + "/A.ris", project, 0));
  ASSERT_TRUE(m_.SaveRisFile(dir_ + "/B.ris", one, 0));
  ASSERT_TRUE(m_.SaveRisFile(dir_ + "/sub/C.ris", one, 0));
  // notes.txt is a file in the archive that is not a project.
  WriteAll(dir_ + "/notes.txt", {'h', 'i'});
  const std::string zip = "cd " + dir_ + " && /usr/bin/zip -q -P WexPolaRunGim ";
  struct Case {
    const char* archive;
    const char* entries;
    size_t layers;  // 0: refused
  } cases[] = {
      {"WithNotes.riz", "A.ris notes.txt", 3},  // one project beside other files
      {"B.riz", "A.ris B.ris", 1},              // the archive's own name wins
      {"Two.riz", "A.ris B.ris", 0},            // which one is meant is unknown
      {"Folder.riz", "sub/C.ris", 0},           // names with folders are never guessed
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Shell(zip + c.archive + " " + c.entries), "") << c.archive;
    back.clear();
    const bool loaded = m_.LoadRizFile(dir_ + "/" + c.archive, back);
    EXPECT_EQ(loaded, c.layers > 0) << c.archive << ": " << m_.LastError;
    EXPECT_EQ(back.size(), c.layers) << c.archive;
    if (!c.layers) {
      // The refusal names the entry it looked for: the archive's base name plus .ris.
      EXPECT_NE(m_.LastError.find("no entry named \"" + tv::FileBaseName(c.archive) + ".ris\""),
                std::string::npos)
          << m_.LastError;
    }
  }
  EXPECT_EQ(WorkFolderFiles(), 0u);
}

TEST_F(RizFile, FailedSaveKeepsThePreviousArchive) {
  TRasImageList small;
  small.push_back(std::make_unique<tv::TRasImage>());
  *small[0]->Image = tvtest::RandomBitmap(2, 2, 1);
  ASSERT_TRUE(m_.SaveRizFile(dir_ + "/p.riz", small, 0));
  const auto before = ReadAll(dir_ + "/p.riz");
  TRasImageList big;
  big.push_back(std::make_unique<tv::TRasImage>());
  *big[0]->Image = tvtest::RandomBitmap(300, 300, 2);  // random pixels do not compress
  // As in the RIS test, writes past 64 KB then fail with EFBIG instead of stopping the process,
  // and the limit is restored before any check.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old, lim;
  getrlimit(RLIMIT_FSIZE, &old);
  lim = old;
  lim.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &lim);
  const bool saved = m_.SaveRizFile(dir_ + "/p.riz", big, 0);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadAll(dir_ + "/p.riz"), before);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  // A failed save leaves nothing behind in the work folder either.
  EXPECT_EQ(WorkFolderFiles(), 0u);
  TRasImageList none;
  // An empty project is refused, and no archive is created.
  EXPECT_FALSE(m_.SaveRizFile(dir_ + "/none.riz", none, 0));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/none.riz"));
}

}  // namespace
