#include "app/startup.h"

#include <cstdio>
#include <exception>

#include "app/dialogs/progress_dialog.h"
#include "app/editor_services.h"
#include "app/frame/frame_brushes.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"

namespace tv::app {

CommandLineOutcome StartFrame(TRasFrame& frame, const FrameStartup& s) {
  TRasImageManager& manager = frame.Manager();
  frame.SetDefaults();
  frame.ReadSettings(Settings());
  CommandLineOutcome outcome;
  if (s.RunCommandLine) {
    // A project that throws (a layer position at the range's end, a canvas
    // too large) must not end the editor: report it and start without it.
    try {
      outcome =
          s.RunCommandLine(manager, s.Args, frame.Layers(), frame.CanvasFillColor(), s.ShowMessage);
    } catch (const std::exception& e) {
      manager.FreeImageList(frame.Layers());
      outcome = {};
      outcome.Parse.Failures.push_back(e.what());
      if (s.ShowMessage) s.ShowMessage("The command line could not be carried out.", e.what());
    }
    frame.SetWorkCanvas({outcome.WorkWidth, outcome.WorkHeight});
  }
  frame.Brushes().Load();
  if (frame.Layers().empty() && !s.SamplePath.empty()) {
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
  frame.BindManagerEvents(s.Progress);
  frame.ShowFirstPage();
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
