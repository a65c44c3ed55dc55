#include "app/startup.h"

#include <cstdio>
#include <exception>

#include "app/dialogs/progress_dialog.h"
#include "app/frame/frame_brushes.h"
#include "app/i18n/language_translater.h"
#include "engine/painter.h"
#include "engine/polygon_math.h"
#include "engine/processor.h"
#include "engine/service.h"
#include "engine/shape_decoder.h"
#include "engine/transformer.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"
#include "model/shell/settings_file.h"

namespace tv::app {

EditorServices::EditorServices() {
  ResolveSettingsFile();
  if (const std::string& why = InstallSettingsFile().LoadError(); !why.empty())
    std::fprintf(stderr, "%s\n", why.c_str());
  Service<TRasProcessor>::Acquire();
  Service<TRasTransformer>::Acquire();
  Service<TRasManager>::Acquire();
  Service<TRasImageManager>::Acquire();
  Service<TPolygonOperate>::Acquire();
  Service<TRasPainter>::Acquire();
  Service<TLanguageTranslater>::Acquire();
  Service<TShapeDecoder>::Acquire();
}

EditorServices::~EditorServices() {
  Service<TShapeDecoder>::Release();
  Service<TLanguageTranslater>::Release();
  Service<TRasPainter>::Release();
  Service<TPolygonOperate>::Release();
  Service<TRasImageManager>::Release();
  Service<TRasManager>::Release();
  Service<TRasTransformer>::Release();
  Service<TRasProcessor>::Release();
  UninstallSettingsFile();
}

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

}  // namespace tv::app
