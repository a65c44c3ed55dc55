// Entry point. With -Close the program runs the batch mode only: the editor
// (and Qt with it) is a module opened only when a window is wanted, so a
// batch run neither needs a display nor pays for loading Qt.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/service.h"
#include "model/app_info.h"
#include "model/command_line.h"
#include "model/ini_settings.h"
#include "model/ras_image_manager.h"
#include "model/streamed_flatten.h"

#ifdef TOLLVANE_HAVE_GUI
#include "editor_loader.h"
#endif

namespace {

bool IsSwitch(const std::string& a, const char* name) {
  if (a.size() != std::char_traits<char>::length(name)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

bool FileExists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The batch mode reads the settings the editor saved (the canvas fill colour)
// but never writes the file: a script must not change the user's settings.
tv::TColor CanvasFillColourFromSettings() {
  std::string path = tv::SettingsFileName();
  if (!FileExists(path)) path = tv::WorkFolder() + tv::AppName() + ".ini";
  if (!FileExists(path)) return tv::clWhite;
  tv::IniSettings ini(path);
  return static_cast<tv::TColor>(ini.ReadInteger("TRasFrame", "FCanvasFillColor", tv::clWhite));
}

int RunBatch(const std::vector<std::string>& args) {
  tv::TRasImageManager& manager = tv::Service<tv::TRasImageManager>::Acquire();
  tv::TRasImageList layers;
  // No window will be shown: message-box texts go to stderr, help to stdout.
  // Other message-box texts (a mask that failed) are reported with the
  // failures below, together with their reasons.
  const std::string help = tv::GetCommandLineHelp(tv::AppName());
  const auto show = [&help](const std::string& text, const std::string&) {
    if (text == help) std::fputs(tv::CommandLineHelpForTerminal(tv::AppName()).c_str(), stdout);
  };
  const tv::CommandLineOutcome out =
      tv::RunCommandLineStreamed(manager, args, layers, CanvasFillColourFromSettings(), show);
  for (const std::string& f : out.Parse.Failures) std::fprintf(stderr, "%s\n", f.c_str());
  if (!out.Parse.OutputPath.empty() && !out.OutputWritten)
    std::fprintf(stderr, "%s\n",
                 out.OutputError.empty() ? ("Nothing written to \"" + out.Parse.OutputPath + "\"").c_str()
                                         : out.OutputError.c_str());
  manager.FreeImageList(layers);
  tv::Service<tv::TRasImageManager>::Release();
  return out.ExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool close = false;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(tv::CommandLineHelpForTerminal(tv::AppName()).c_str(), stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("%s %s\n", tv::AppName().c_str(), tv::VersionString().c_str());
      return 0;
    }
    close = close || IsSwitch(a, "-Close");
  }
#ifdef TOLLVANE_HAVE_GUI
  if (!close) return tv::RunEditorModule(argc, argv);
#endif
  // Without the editor the program ends after the batch work in any case.
  return RunBatch(args);
}
