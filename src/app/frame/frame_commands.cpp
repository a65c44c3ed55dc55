// The frame's commands as actions: the command table of the editor. Each
// entry names the action, its caption, hint, keys and icon, and the frame
// method it runs; menus, tool buttons and keys all use these actions.
#include <QAction>
#include <QKeySequence>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/frame/frame_print.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"

namespace tv::app {

// Everything is captured by value, so the returned closure restores the view as it was when this
// was called, whatever happens in between.
std::function<void()> TRasFrame::SaveViewState() {
  // Values only: the view records, the canvas and the display settings.
  // Commands that change layers take their own undo snapshot.
  struct State {
    TViewState view;
    TDisplaySettings display;
    TWorkCanvas canvas;
    int active, page, toolMode;
  };
  const State s{view_, display_, WorkCanvas(), ActiveLayerIndex(), CurrentPage(), ToolMode()};
  return [this, s] {
    view_ = s.view;
    display_ = s.display;
    // The tool mode is set with SetModeOnly, and this happens before the lock.
    if (tools_) tools_->SetModeOnly(s.toolMode);
    const bool saved = Locked();
    // The setters run while the frame is locked; render callbacks such as pbRas1Render return
    // early when locked. One render of the current page and one of the small view follow at the
    // end.
    SetLocked(true);
    SetWorkCanvas(s.canvas);
    SetActiveLayer(s.active);
    SetCurrentPage(s.page);
    // The saved lock state is restored, so a frame that was already locked stays locked.
    SetLocked(saved);
    RenderCurrent();
    pbRasSmall->Render();
  };
}

void TRasFrame::BuildActions() {
  actions_ = new EditorActions(this, dialogs_);
  // EditorActions asks for this restore closure through SaveState.
  actions_->SaveState = [this] { return SaveViewState(); };
  EditorActions& a = *actions_;
  // Turns a key combination into the QKeySequence the action table expects.
  const auto key = [](QKeyCombination k) { return QKeySequence(k); };

  // ---- view (the Display > View menu and the tool bar)
  a.Add({"acHomeKey", "Home", "Home Canvas", {key(Qt::Key_Home)}, "go-home"},
        [this] { HomeKey(); });
  a.Add({"acHomeAll", "Home All", nullptr, {}, "zoom-fit-best"}, [this] { HomeAll(); });
  a.Add({"acHomeCanvas", "Home Canvas"}, [this] { HomeCanvas(); });
  a.Add({"acHomeActiveLayer", "Home Active Layer"}, [this] { HomeActiveLayer(); });
  a.Add({"acActualSize", "Actual Size", nullptr, {}, "zoom-original"}, [this] { ActualSize(); });
  a.Add({"acZoomIn", "Zoom In", nullptr, {key(Qt::Key_PageUp)}, "zoom-in"}, [this] { ZoomIn(); });
  a.Add({"acZoomOut", "Zoom Out", nullptr, {key(Qt::Key_PageDown)}, "zoom-out"},
        [this] { ZoomOut(); });
  // Each pan command has two keys, the arrow with Alt and the plain arrow.
  a.Add({"acPanLeft", "Left", nullptr, {key(Qt::ALT | Qt::Key_Left), key(Qt::Key_Left)}},
        [this] { PanLeft(); });
  a.Add({"acPanUp", "Up", nullptr, {key(Qt::ALT | Qt::Key_Up), key(Qt::Key_Up)}},
        [this] { PanUp(); });
  a.Add({"acPanRight", "Right", nullptr, {key(Qt::ALT | Qt::Key_Right), key(Qt::Key_Right)}},
        [this] { PanRight(); });
  a.Add({"acPanDown", "Down", nullptr, {key(Qt::ALT | Qt::Key_Down), key(Qt::Key_Down)}},
        [this] { PanDown(); });
  a.Add({"acRefresh", "Refresh", nullptr, {}, "view-refresh"}, [this] { RefreshClick(); });

  // ---- display settings
  a.AddCheck(
      {"acCanvasFrame", "Canvas Frame On/Off"}, [this] { return display_.CanvasFrameOn; },
      [this] { CanvasFrameOnOffClick(); });
  a.AddCheck(
      {"acWorkCanvas", "WorkCanvas On/Off"}, [this] { return display_.WorkCanvasOn; },
      [this] { WorkCanvasOnOffClick(); });
  a.AddCheck(
      {"acOnlyInside", "Show Only Inside WorkCanvas"}, [this] { return display_.OnlyInside; },
      [this] { ShowOnlyInsideClick(); });
  a.AddCheck(
      {"acDarkOutside", "Dark Outside WorkCanvas"}, [this] { return display_.DarkOutside; },
      [this] { DarkOutsideClick(); });
  a.AddCheck(
      {"acAlphaOn", "Alpha On/Off"}, [this] { return display_.AlphaOn; },
      [this] { AlphaOnOffClick(); });
  a.AddCheck(
      {"acActLyrFrame", "Active Layer Frame On/Off"}, [this] { return display_.ShowActLyrFrame; },
      [this] { ActLyrFrameOnOffClick(); });
  // ActLyrDisplay is a set of bit flags; each check shows as on while its bit is set.
  a.AddCheck(
      {"acActLyrAlpha", "Alpha On/Off"}, [this] { return (display_.ActLyrDisplay & adAlpha) != 0; },
      [this] { ActLyrAlphaOnOffClick(); });
  a.AddCheck(
      {"acActLyrMask", "Mask On/Off"}, [this] { return (display_.ActLyrDisplay & adMask) != 0; },
      [this] { ActLyrMaskOnOffClick(); });
  a.AddCheck(
      {"acRealImage", "Real Image"}, [this] { return display_.DisplayMode == kDisplayRealImage; },
      [this] { SetDisplayMode(kDisplayRealImage); });
  a.AddCheck(
      {"acRectangle", "Rectangle"}, [this] { return display_.DisplayMode == kDisplayRectangle; },
      [this] { SetDisplayMode(kDisplayRectangle); });
  // Anything other than real-image mode switches to real image, so an unexpected DisplayMode value
  // lands on kDisplayRealImage.
  a.Add({"acSwitchDisplayMode", "Switch Display Mode", nullptr, {key(Qt::CTRL | Qt::Key_W)}},
        [this] {
          SetDisplayMode(display_.DisplayMode == kDisplayRealImage ? kDisplayRectangle
                                                                   : kDisplayRealImage);
        });
  // Its checked state reads OnlyInside, the same flag as acOnlyInside, so the two show checked
  // together, but clicking runs tbWorkCanvasClick.
  a.AddCheck(
      {"acOutputPreview", "Output Preview", nullptr, {}, "document-print-preview"},
      [this] { return display_.OnlyInside; }, [this] { tbWorkCanvasClick(); });
  a.Add({"acActLyrDisplay", "Active Layer Display", nullptr, {}, "tollvane-active-layer"},
        [this] { tbActLyrDisplayClick(); });
  a.AddCheck(
      {"acRightPanel",
       "Right Panel Visible",
       "Show or hide the right panel (layers, navigator, tool settings)",
       {key(Qt::CTRL | Qt::Key_L)},
       "tollvane-panel"},
      [this] { return RightPanelVisible(); }, [this] { RightPanelOnOffClick(); });
  a.AddCheck(
      {"acFullView", "Full View", "Full View On/Off", {key(Qt::Key_F11)}, "view-fullscreen"},
      [this] { return fullView_; }, [this] { SetFullView(!fullView_); });
  // Shorter texts beside the tool bar icons.
  a.Get("acRightPanel")->setIconText(Tr("Panel"));
  a.Get("acOutputPreview")->setIconText(Tr("Preview"));
  a.Get("acActLyrDisplay")->setIconText(Tr("Active Layer"));
  // The navigator's own switches (they do not change the page).
  a.AddCheck(
      {"acNavMask", "Mask On/Off"}, [this] { return (display_.ActLyrDisplay & adMask) != 0; },
      [this] { SetActLyrDisplay(display_.ActLyrDisplay ^ adMask); });
  // XOR flips a single bit: with both bits set, toggling alpha clears adAlpha and keeps adMask.
  // These switches share their state with acActLyrAlpha and acActLyrMask but call SetActLyrDisplay
  // directly.
  a.AddCheck(
      {"acNavAlpha", "Alpha On/Off"}, [this] { return (display_.ActLyrDisplay & adAlpha) != 0; },
      [this] { SetActLyrDisplay(display_.ActLyrDisplay ^ adAlpha); });
  // Toggles the AutoZoomSmall setting through its setter.
  a.AddCheck(
      {"acAutoZoomSmall", "Auto Zoom On/Off"}, [this] { return display_.AutoZoomSmall; },
      [this] { SetAutoZoomSmall(!display_.AutoZoomSmall); });

  // ---- settings
  a.Add({"acDefineCanvasColor", "Define Canvas Color", nullptr, {}, "tollvane-canvas-color"},
        [this] { DefineCanvasColorClick(); });
  a.Add({"acDefineFontColor", "Define Font Color"}, [this] { DefineFontColorClick(); });
  a.Add({"acInputCanvasSize", "Input Canvas Size"}, [this] { InputCanvasSizeClick(); });
  // The print action is registered last, from frame_print.cpp, into the same table.
  AddPrintCommand(*this);  // frame_print.cpp
}

}  // namespace tv::app
