// tollvane-thumbnailer [-s SIZE] PROJECT OUTPUT.png: the thumbnail that
// file managers show for a project. Runs without a display and never asks
// anything: an archive whose password is not known gives no thumbnail.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/batch/batch_settings.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "model/io/temp_files.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"
#include "thumbnailer/png_write.h"
#include "thumbnailer/thumbnail.h"

#ifndef TOLLVANE_PROGRAM_NAME
#define TOLLVANE_PROGRAM_NAME "tollvane"
#endif

namespace {

constexpr int32_t kDefaultSize = 128;
constexpr int32_t kLargestSize = 4096;

constexpr char kUsage[] =
    "usage: tollvane-thumbnailer [-s SIZE] PROJECT OUTPUT.png\n"
    "       tollvane-thumbnailer --help | --version\n";

constexpr char kHelp[] =
    "Writes the thumbnail of a Tollvane project (.ris, or .riz with the\n"
    "password from TOLLVANE_RIZ_PASSWORD or the default one) as a PNG file:\n"
    "the visible layers flattened over the work canvas, shrunk so that the\n"
    "longer side is at most SIZE pixels. OUTPUT.png is written in place.\n"
    "\n"
    "  -s SIZE    the longest side, 1 to 4096 pixels (default 128)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "  --         ends the options (for a project whose name starts with -)\n"
    "\n"
    "Exit status: 0 when the thumbnail was written, 1 when the project could\n"
    "not be read or the thumbnail not written, 2 for a wrong call.\n";

int Usage(const std::string& reason) {
  std::fprintf(stderr, "tollvane-thumbnailer: %s\n%s", reason.c_str(), kUsage);
  return 2;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A private folder for the archive's extracted project: file managers may
// run thumbnailers where the user's data folder cannot be written, and the
// extracted file must not be readable by others. The folder and the work
// folder inside it are registered for removal on SIGINT/SIGTERM, the inner
// one first: the handler empties and removes them in the order registered.
class PrivateWorkFolder {
 public:
  PrivateWorkFolder() {
    // A signal between making a folder and registering it would leave the
    // folder behind: it waits until both are registered.
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, &before);
    std::string pattern = tv::TempFolder() + "tollvane-thumbnail-XXXXXX";
    if (mkdtemp(pattern.data())) {
      folder_ = pattern;
      const std::string inner = folder_ + "/" + tv::AppName();
      if (::mkdir(inner.c_str(), 0700) == 0) innerGuard_.SetFolder(inner);
      guard_.SetFolder(folder_);
      setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  ~PrivateWorkFolder() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::string folder_;
  tv::TempFileGuard innerGuard_, guard_;
};

// The thumbnailer's own decode budget from the settings file.
void ApplyThumbnailBudget() {
  int64_t mb = tv::kDefaultThumbnailBudgetMB;
  if (const std::string path = tv::BatchSettingsFile(); !path.empty()) {
    tv::IniSettings ini(path);
    mb = ini.ReadInteger("Thumbnailer", "DecodeBudgetMB", mb);
  }
  tv::SetDecodeBudget(tv::ThumbnailDecodeBudget(mb));
}

}  // namespace

int main(int argc, char** argv) {
  int32_t size = kDefaultSize;
  std::string files[2];
  int nfiles = 0;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && a == "--help") {
      std::printf("%s\n%s", kUsage, kHelp);
      return 0;
    }
    if (options && a == "--version") {
      std::printf("tollvane-thumbnailer %s\n", tv::VersionString().c_str());
      return 0;
    }
    if (options && a == "--") {
      options = false;
    } else if (options && a == "-s") {
      if (i + 1 >= argc) return Usage("-s needs a size");
      char* end = nullptr;
      const long v = std::strtol(argv[i + 1], &end, 10);
      if (!*argv[i + 1] || !end || *end || v < 1 || v > kLargestSize)
        return Usage("the size must be a number from 1 to " + std::to_string(kLargestSize) +
                     ", not \"" + argv[i + 1] + "\"");
      size = static_cast<int32_t>(v);
      ++i;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return Usage("unknown option \"" + a + "\"");
    } else if (nfiles == 2) {
      return Usage("too many arguments: \"" + a + "\"");
    } else {
      files[nfiles++] = a;
    }
  }
  if (nfiles == 0) return Usage("no project and no output file given");
  if (nfiles == 1) return Usage("no output file given");
  const std::string &input = files[0], &output = files[1];
  // Writing the picture over its own project would destroy the project.
  if (SameFile(input, output)) return Usage("the output \"" + output + "\" is the project itself");

  // The program's settings (limits, canvas fill colour) and work folder are
  // those of the program beside which this one is installed.
  tv::SetExecutablePathForTesting(tv::AppPath() + TOLLVANE_PROGRAM_NAME);
  const tv::TColor fill = tv::ApplyBatchSettings();
  ApplyThumbnailBudget();
  PrivateWorkFolder work;

  tv::TRasImageManager manager;
  manager.ShowProgress = false;
  tv::Bitmap thumbnail;
  tv::FileResult r;
  try {
    r = tv::MakeProjectThumbnail(manager, input, size, fill, thumbnail);
    // In place: a thumbnail service may hold the output open and read it
    // through its own descriptor after this program ends.
    if (r) r = tv::WritePngInPlace(output, thumbnail);
  } catch (const std::exception& e) {
    r = tv::FileResult::Fail("Thumbnail \"" + input + "\": " + e.what());
  }
  if (!r) {
    std::fprintf(stderr, "%s\n", r.Message().c_str());
    return 1;
  }
  return 0;
}
