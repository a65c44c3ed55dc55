// The frame's commands as actions: the command table of the editor. Each
// entry names the action, its caption, hint, keys and icon, and the frame
// method it runs; menus, tool buttons and keys all use these actions.
#include <QAction>
#include <QKeySequence>

#include "app/dialogs/editor_dialogs.h"
#include "app/frame/editor_actions.h"
#include "app/frame/frame_print.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/widgets/paintbox_render.h"

namespace tv::app {

std::function<void()> TRasFrame::SaveViewState() {
  // Values only: the view records, the canvas and the display settings.
  // Commands that change layers take their own undo snapshot.
  struct State {
    TViewRec main, nav;
    TRect all;
    TWorkCanvas canvas;
    int active, page, toolMode;
    TColor fill, font;
    bool workCanvas, canvasFrame, onlyInside, darkOutside, alpha, actFrame, autoZoom;
    int displayMode;
    uint8_t actLyrDisplay;
  };
  const State s{MainView,       NavView,      AllRect,          FWorkCanvas,      ActiveIndex,
                CurrentPage(),  ToolMode,     canvasFillColor_, canvasFontColor_, workCanvasOn_,
                canvasFrameOn_, onlyInside_,  darkOutside_,     alphaOn_,         showActLyrFrame_,
                autoZoomSmall_, displayMode_, actLyrDisplay_};
  return [this, s] {
    MainView = s.main;
    NavView = s.nav;
    AllRect = s.all;
    FWorkCanvas = s.canvas;
    ActiveIndex = s.active;
    ToolMode = s.toolMode;
    canvasFillColor_ = s.fill;
    canvasFontColor_ = s.font;
    workCanvasOn_ = s.workCanvas;
    canvasFrameOn_ = s.canvasFrame;
    onlyInside_ = s.onlyInside;
    darkOutside_ = s.darkOutside;
    alphaOn_ = s.alpha;
    showActLyrFrame_ = s.actFrame;
    autoZoomSmall_ = s.autoZoom;
    displayMode_ = s.displayMode;
    actLyrDisplay_ = s.actLyrDisplay;
    const bool saved = Locked;
    Locked = true;
    SetCurrentPage(s.page);
    Locked = saved;
    RenderCurrent();
    pbRasSmall->Render();
  };
}

void TRasFrame::BuildActions() {
  actions_ = new EditorActions(this, dialogs_);
  actions_->SaveState = [this] { return SaveViewState(); };
  EditorActions& a = *actions_;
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
      {"acCanvasFrame", "Canvas Frame On/Off"}, [this] { return canvasFrameOn_; },
      [this] { CanvasFrameOnOffClick(); });
  a.AddCheck(
      {"acWorkCanvas", "WorkCanvas On/Off"}, [this] { return workCanvasOn_; },
      [this] { WorkCanvasOnOffClick(); });
  a.AddCheck(
      {"acOnlyInside", "Show Only Inside WorkCanvas"}, [this] { return onlyInside_; },
      [this] { ShowOnlyInsideClick(); });
  a.AddCheck(
      {"acDarkOutside", "Dark Outside WorkCanvas"}, [this] { return darkOutside_; },
      [this] { DarkOutsideClick(); });
  a.AddCheck(
      {"acAlphaOn", "Alpha On/Off"}, [this] { return alphaOn_; }, [this] { AlphaOnOffClick(); });
  a.AddCheck(
      {"acActLyrFrame", "Active Layer Frame On/Off"}, [this] { return showActLyrFrame_; },
      [this] { ActLyrFrameOnOffClick(); });
  a.AddCheck(
      {"acActLyrAlpha", "Alpha On/Off"}, [this] { return (actLyrDisplay_ & adAlpha) != 0; },
      [this] { ActLyrAlphaOnOffClick(); });
  a.AddCheck(
      {"acActLyrMask", "Mask On/Off"}, [this] { return (actLyrDisplay_ & adMask) != 0; },
      [this] { ActLyrMaskOnOffClick(); });
  a.AddCheck(
      {"acRealImage", "Real Image"}, [this] { return displayMode_ == kDisplayRealImage; },
      [this] { SetDisplayMode(kDisplayRealImage); });
  a.AddCheck(
      {"acRectangle", "Rectangle"}, [this] { return displayMode_ == kDisplayRectangle; },
      [this] { SetDisplayMode(kDisplayRectangle); });
  a.Add({"acSwitchDisplayMode", "Switch Display Mode", nullptr, {key(Qt::CTRL | Qt::Key_W)}},
        [this] {
          SetDisplayMode(displayMode_ == kDisplayRealImage ? kDisplayRectangle : kDisplayRealImage);
        });
  a.AddCheck(
      {"acOutputPreview", "Output Preview", nullptr, {}, "document-print-preview"},
      [this] { return onlyInside_; }, [this] { tbWorkCanvasClick(); });
  a.Add({"acActLyrDisplay", "Active Layer Display", nullptr, {}, "tollvane-active-layer"},
        [this] { tbActLyrDisplayClick(); });
  a.AddCheck(
      {"acRightPanel",
       "Left Panel Visible",
       "Left Panel On/Off",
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
      {"acNavMask", "Mask On/Off"}, [this] { return (actLyrDisplay_ & adMask) != 0; },
      [this] { SetActLyrDisplay(actLyrDisplay_ ^ adMask); });
  a.AddCheck(
      {"acNavAlpha", "Alpha On/Off"}, [this] { return (actLyrDisplay_ & adAlpha) != 0; },
      [this] { SetActLyrDisplay(actLyrDisplay_ ^ adAlpha); });
  a.AddCheck(
      {"acAutoZoomSmall", "Auto Zoom On/Off"}, [this] { return autoZoomSmall_; },
      [this] { SetAutoZoomSmall(!autoZoomSmall_); });

  // ---- settings
  a.Add({"acDefineCanvasColor", "Define Canvas Color", nullptr, {}, "tollvane-canvas-color"},
        [this] { DefineCanvasColorClick(); });
  a.Add({"acDefineFontColor", "Define Font Color"}, [this] { DefineFontColorClick(); });
  a.Add({"acInputCanvasSize", "Input Canvas Size"}, [this] { InputCanvasSizeClick(); });
  AddPrintCommand(*this);  // frame_print.cpp
}

}  // namespace tv::app
