// tollvane-thumbnailer [-s SIZE] PROJECT OUTPUT.png: the thumbnail that
// file managers show for a project. Runs without a display and never asks
// anything: an archive whose password is not known gives no thumbnail.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/batch/batch_settings.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"
#include "thumbnailer/png_write.h"
#include "thumbnailer/thumbnail.h"

#ifndef TOLLVANE_PROGRAM_NAME
#define TOLLVANE_PROGRAM_NAME "tollvane"
#endif

namespace {

constexpr int32_t kDefaultSize = 128;
constexpr int32_t kLargestSize = 4096;

int Usage() {
  std::fputs("usage: tollvane-thumbnailer [-s SIZE] PROJECT OUTPUT.png\n", stderr);
  return 2;
}

// A private folder for the archive's extracted project: file managers may
// run thumbnailers where the user's data folder cannot be written, and the
// extracted file must not be readable by others.
class PrivateWorkFolder {
 public:
  PrivateWorkFolder() {
    std::string pattern = tv::TempFolder() + "tollvane-thumbnail-XXXXXX";
    if (mkdtemp(pattern.data())) {
      folder_ = pattern;
      setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
  }
  ~PrivateWorkFolder() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
  int32_t size = kDefaultSize;
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "-s") == 0) {
    if (i + 1 >= argc) return Usage();
    char* end = nullptr;
    const long v = std::strtol(argv[i + 1], &end, 10);
    if (!end || *end || v < 1 || v > kLargestSize) return Usage();
    size = static_cast<int32_t>(v);
    i += 2;
  }
  if (argc - i != 2) return Usage();
  const std::string input = argv[i], output = argv[i + 1];

  // The program's settings (limits, canvas fill colour) and work folder are
  // those of the program beside which this one is installed.
  tv::SetExecutablePathForTesting(tv::AppPath() + TOLLVANE_PROGRAM_NAME);
  const tv::TColor fill = tv::ApplyBatchSettings();
  PrivateWorkFolder work;

  tv::TRasImageManager manager;
  manager.ShowProgress = false;
  tv::Bitmap thumbnail;
  tv::FileResult r;
  try {
    r = tv::MakeProjectThumbnail(manager, input, size, fill, thumbnail);
    if (r) r = tv::WritePngFile(output, thumbnail);
  } catch (const std::exception& e) {
    r = tv::FileResult::Fail("Thumbnail \"" + input + "\": " + e.what());
  }
  if (!r) {
    std::fprintf(stderr, "%s\n", r.Message().c_str());
    return 1;
  }
  return 0;
}
