#include "app/startup.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "app/context/editor_dialogs.h"
#include "app/dialogs/progress_dialog.h"
#include "app/editor_services.h"
#include "app/frame/frame_brushes.h"
#include "app/services/process_memory.h"
#include "model/document/file_commands.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"

namespace tv::app {

CommandLineOutcome StartFrame(TRasFrame& frame, const FrameStartup& s) {
  TRasImageManager& manager = frame.Manager();
  frame.SetDefaults();
  frame.ReadSettings(Settings());
  CommandLineOutcome outcome;
  // Files named on the command line get the questions the menu's get.
  frame.BindFileQuestions();
  frame.ForgetPasswordAnswer();
  std::vector<std::string> shown;  // failures the command line said itself
  const CommandLineMessageSink show = [&s, &shown](const std::string& text,
                                                   const std::string& detail) {
    shown.push_back(detail);
    if (s.ShowMessage) s.ShowMessage(text, detail);
  };
  if (s.RunCommandLine) {
    // A project that throws (a layer position at the range's end, a canvas
    // too large) must not end the editor: report it and start without it.
    try {
      outcome = s.RunCommandLine(manager, s.Args, frame.Layers(), frame.CanvasFillColor(), show);
    } catch (const std::exception& e) {
      manager.FreeImageList(frame.Layers());
      outcome = {};
      outcome.Parse.Failures.push_back(e.what());
      show("The command line could not be carried out.", e.what());
    }
    frame.SetWorkCanvas({outcome.WorkWidth, outcome.WorkHeight});
  }
  // What could not be read is said, and the editor stays empty rather
  // than showing the sample as if the file had opened.
  const CommandLineState& parse = outcome.Parse;
  QStringList failures;
  for (const std::string& why : parse.Failures)
    if (std::find(shown.begin(), shown.end(), why) == shown.end())
      failures << QString::fromStdString(why);
  if (!failures.isEmpty())
    frame.Dialogs().ShowError(QString::fromStdString(AppName()), failures.join("\n"));
  const bool named =
      !parse.LastInputPath.empty() || !parse.LastFolder.empty() || !parse.Failures.empty();
  frame.Brushes().Load();
  if (frame.Layers().empty() && !named && !s.SamplePath.empty()) {
    if (manager.LoadRisFile(s.SamplePath, frame.Layers())) {
      frame.FitCanvasToLayers();
    } else {
      // A missing sample leaves the editor empty.
      manager.FreeImageList(frame.Layers());
      frame.SetWorkCanvas({0, 0});
    }
  } else {
    frame.FitCanvasToLayers();
  }
  // What the command line or the sample loaded is the document as opened.
  const TWorkCanvas canvas = frame.WorkCanvas();
  frame.LayersChanged();
  frame.SetWorkCanvas(canvas);
  frame.Doc().SetModified(false);
  // One project file named alone is the document: Save writes it back.
  const auto files = std::count_if(s.Args.begin(), s.Args.end(),
                                   [](const std::string& a) { return !a.starts_with('-'); });
  if (files == 1 && parse.Failures.empty() && !frame.Layers().empty() &&
      ProjectKindOf(parse.LastInputPath, false) != ProjectKind::Other)
    frame.AdoptProjectFile(parse.LastInputPath);
  frame.BindManagerEvents(s.Progress);
  frame.ShowFirstPage();
  ReturnFreedMemory();
  return outcome;
}

void ShutdownFrame(TRasFrame& frame) {
  frame.UnbindManagerEvents();
  frame.WriteSettings(Settings());
  frame.Brushes().Save();
}

bool WriteSettingsAtExit(EditorServices& services, SettingsFile& file,
                         const std::function<void(const std::string&)>& show) {
  services.SaveSettings(file.Store());
  const std::string why = file.Save();
  if (why.empty()) return true;
  std::fprintf(stderr, "%s: %s\n", AppName().c_str(), why.c_str());
  if (show) show(why);
  return false;
}

}  // namespace tv::app
