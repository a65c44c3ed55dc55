// Entry point. With -Close the program runs the batch mode only: the editor
// (and Qt with it) is a module opened only when a window is wanted, so a
// batch run neither needs a display nor pays for loading Qt.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/batch/batch_settings.h"
#include "model/batch/command_line.h"
#include "model/batch/command_line_scan.h"
#include "model/batch/streamed_flatten.h"
#include "model/document/ras_image_manager.h"
#include "model/io/text_case.h"
#include "model/shell/app_info.h"

#ifdef TOLLVANE_HAVE_GUI
#include "editor_loader.h"
#endif

namespace {

bool IsSwitch(const std::string& a, const char* name) { return tv::SameText(a, name); }

bool WritesToStandardOutput(const std::vector<std::string>& args) {
  tv::cmdline::Scanner scan;
  std::string output;
  for (const std::string& a : args)
    if (const tv::cmdline::Step s = scan.Next(a); s.kind == tv::cmdline::Step::Output)
      output = s.path;
  return output == tv::cmdline::kStandardOutput;
}

int RunBatch(const std::vector<std::string>& args) {
  tv::TRasImageManager manager;
  tv::TRasImageList layers;
  // No window will be shown: message-box texts go to stderr, help to stdout
  // (to stderr when the picture itself goes to stdout). Other message-box
  // texts (a mask that failed) are reported with the failures below,
  // together with their reasons.
  const std::string help = tv::GetCommandLineHelp(tv::AppName());
  FILE* helpStream = WritesToStandardOutput(args) ? stderr : stdout;
  const auto show = [&help, helpStream](const std::string& text, const std::string&) {
    if (text == help) std::fputs(tv::CommandLineHelpForTerminal(tv::AppName()).c_str(), helpStream);
  };
  tv::CommandLineOutcome out;
  try {
    out = tv::RunCommandLineStreamed(manager, args, layers, tv::ApplyBatchSettings(), show);
  } catch (const std::exception& e) {
    // The command reports its own failures; this is the last guard.
    std::fprintf(stderr, "%s: the batch run stopped: %s\n", tv::AppName().c_str(), e.what());
    manager.FreeImageList(layers);
    return 1;
  }
  for (const std::string& f : out.Parse.Failures) std::fprintf(stderr, "%s\n", f.c_str());
  if (!out.Parse.OutputPath.empty() && !out.OutputWritten)
    std::fprintf(stderr, "%s\n",
                 out.OutputError.empty()
                     ? ("Nothing written to \"" + out.Parse.OutputPath + "\"").c_str()
                     : out.OutputError.c_str());
  manager.FreeImageList(layers);
  return out.ExitStatus();
}

#ifdef TOLLVANE_HAVE_GUI
// Qt ends the process with a core dump when it finds no display; that case
// is caught here. A platform that needs none (offscreen, vnc) counts.
bool HasDisplay() {
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
  };
  const std::string platform = set("QT_QPA_PLATFORM");
  if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
    return true;
  return !set("DISPLAY").empty() || !set("WAYLAND_DISPLAY").empty();
}

// The batch work can stand in for the editor when it has something to do
// that needs no window: an output to write or the help text to print.
bool AsksForBatchWork(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") break;  // file names follow
    if (IsSwitch(a, "-Out") || a.find("/?") != std::string::npos) return true;
  }
  return false;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool close = false;
  for (const std::string& a : args) {
    if (a == "--") break;  // file names follow, "-Close.jpg" among them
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
  tv::RemoveStaleTempFilesAtStart();
#ifdef TOLLVANE_HAVE_GUI
  if (!close) {
    if (HasDisplay()) return tv::RunEditorModule(argc, argv);
    if (!AsksForBatchWork(args)) {
      std::fprintf(stderr,
                   "%s: the editor needs a display (DISPLAY or WAYLAND_DISPLAY is not set); "
                   "use -Close to run the batch mode alone\n",
                   tv::AppName().c_str());
      return 1;
    }
    std::fprintf(stderr, "%s: no display: the batch work is done without the editor\n",
                 tv::AppName().c_str());
  }
#endif
  // Without the editor the program ends after the batch work in any case.
  return RunBatch(args);
}
