// TRasFrame: the editor frame. It owns the project's document and the brush
// library, and holds its state in small values (editor_state.h): the two
// views (MainView for the main canvas, NavView for the navigator), the
// display settings, the tool settings and the file history; it lays out the
// pages, the right panel and the status bar, and has no public data. Its code is split by area:
//   ras_frame.cpp      construction, layout, active layer
//   frame_commands.cpp the frame's commands as actions (the command table)
//   frame_settings.cpp defaults (their one home) and the settings file
//   frame_render.cpp   main canvas, overlays and navigator pictures
//   frame_active_layer.cpp  the "Active Layer" page (tabs, pbRas1)
//   frame_display.cpp  display settings and their commands
//   frame_status.cpp   status bar and the progress events
//   frame_view.cpp     zoom, pan, home, wheel, scroll bars, navigator
//   frame_layers.cpp   the layers panel and the layer and mask commands
//   frame_files.cpp    the file commands and dropped files
// Commands are actions in Actions() (editor_actions.h) and run through its
// guarded path; their dialogs and questions go through Dialogs()
// (editor_dialogs.h), which tests replace. Command files get the frame as an
// EditorContext (editor_context.h); the tools get it as an EditorContext and
// a ToolHost (tools/tool_host.h), never as the frame.
#pragma once
#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/editor_state.h"
#include "app/frame_services.h"
#include "app/tools/tool_host.h"
#include "app/tools/tool_settings.h"
#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/ras_image.h"
#include "engine/reduced_levels.h"
#include "engine/view_control.h"
#include "model/batch/command_line.h"
#include "model/document/project.h"

class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSlider;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace tv {
class SettingsStore;
class TRasImageManager;
class TRasPainter;
class TRasProcessor;
}  // namespace tv

namespace tv::app {

class TBasePaintboxRender;
class TBrushCommands;
class TEditCommands;
class TTabControlColor;
class TToolController;
class TSettingsPanel;
class TGProgressDlg;
class TRasListBoxFrame;
class EditorActions;
class EditorDialogs;
class QtEditorDialogs;

inline constexpr int kFreeMode = 0;

using CommandLineRunner =
    std::function<CommandLineOutcome(TRasImageManager&, const std::vector<std::string>&,
                                     TRasImageList&, TColor, const CommandLineMessageSink&)>;

class TRasFrame : public QWidget, public EditorContext, public ToolHost {
  Q_OBJECT

 public:
  // The services outlive the frame (the program creates them once).
  explicit TRasFrame(const FrameServices& services, QWidget* parent = nullptr);
  ~TRasFrame() override;

  // ---- EditorContext
  Project& Doc() override { return project_; }
  const Project& Doc() const override { return project_; }
  // The opacity track bar moved: the document changes the layer's opacity.
  void tkbarAlphaChange(int position);
  TRasImageManager& Manager() const override { return *manager_; }
  TRasPainter& Painter() const override { return *painter_; }
  EditorDialogs& Dialogs() const override { return *dialogs_; }
  EditorActions& Actions() const override { return *actions_; }
  QWidget* DialogParent() override { return window(); }
  void RenderCurrent() override;
  void SetStatusText(int panel, const QString& text) override;
  // The undo snapshot of a layer (frame_edit.cpp's store), taken by tools,
  // corrections and clears once at the start of an edit.
  void SaveUndo(const PRasImage& layer) override;
  // Told of every snapshot after the store took it (tests count them).
  void SetOnSaveUndo(std::function<void(const PRasImage&)> f) { onSaveUndo_ = std::move(f); }
  // ---- tools (tools/tool_controller.h, settings_panel.h)
  bool PaintOnMask() const override;
  TToolController& Tools() const { return *tools_; }
  // The tool mode (Free Mode before the tools exist).
  int ToolMode() const;
  TSettingsPanel* SettingsPanel() const { return pnlSettings; }
  // ---- ToolHost
  TViewRec& MainView() override { return view_.Main; }
  const TViewRec& MainView() const override { return view_.Main; }
  const TDisplaySettings& Display() const override { return display_; }
  TToolSettings& ToolSettings() override { return toolSettings_; }
  const TToolSettings& ToolSettings() const { return toolSettings_; }
  void BrushRecoloured() override;
  void FreeModeChosen() override;

  // Replaces the dialogs (tests answer them); nullptr restores the real ones.
  void SetDialogs(EditorDialogs* dialogs);

  // ---- start-up and exit (ras_frame.cpp, frame_settings.cpp)
  // The built-in start values of every frame setting (their one home).
  void SetDefaults();
  // The frame's keys; nothing is read when the file does not exist.
  void ReadSettings(const SettingsStore& store);
  void WriteSettings(SettingsStore& store) const;
  // The work canvas takes the size of the layers' bounding rectangle
  // (0 x 0 without layers); the scroll range becomes that rectangle.
  void FitCanvasToLayers();
  // Binds the layer manager's progress events to the progress window.
  void BindManagerEvents(TGProgressDlg* progress);
  void UnbindManagerEvents();
  // Binds the archive's questions (password, damaged entry) alone: start-up
  // does so before the command line loads its files.
  void BindFileQuestions();
  // Closes the progress window after a read or write, also one that failed
  // (the layer manager reports completion only for a success).
  void EndProgress();
  // The frame gets the focus: with layers, layer 0 becomes active.
  void FrameEnter();
  // The All Layers page and the Image tab, without rendering (start-up).
  void ShowFirstPage();

  // ---- saving (frame_files.cpp)
  // Save writes the project's own file when it has one (".ris" or ".riz",
  // a ".riz" with the password it was opened with); Save As, or a project
  // without a file, asks for a name first. True when the file was written.
  bool SaveProject(bool askName);
  // Before the project goes (closing, New, Open, Close All): with unsaved
  // changes asks "Save changes to ...?" Save / Discard / Cancel. False on
  // Cancel and when the save did not happen: the caller then changes nothing.
  bool MaySaveChanges(const QString& title);
  // The project's file name without its folder, or "Untitled".
  QString ProjectTitle() const;
  // A project file was read alone into an empty project: the document is
  // that file, unchanged (a ".riz" keeps the password it was read with).
  void AdoptProjectFile(const std::string& path);
  // Before a load: no password answer from an earlier one is taken for it.
  void ForgetPasswordAnswer() { lastPasswordAnswer_.clear(); }

  // ---- project state
  // The brush library.
  TRasImageList& BrushList() { return brushList_; }
  const TRasImageList& BrushList() const override { return brushList_; }
  TViewRec& NavView() { return view_.Nav; }
  const TViewRec& NavView() const { return view_.Nav; }
  // The scroll bars' range: the layers' bounds, or the active layer's after
  // Home Active Layer.
  const TRect& ScrollRect() const { return view_.ScrollRect; }
  // Set while a command holds the document (reading, writing, a restore):
  // renders and pointer handlers wait.
  bool Locked() const override { return locked_; }
  void SetLocked(bool v) { locked_ = v; }
  // Debug mode (typed on the canvas, left with Esc): a tool bar, the "Debug"
  // menu and more in the status bar.
  bool DebugMode() const { return debugMode_; }
  void SetDebugMode(bool v) { debugMode_ = v; }

  // ---- kept in the settings file (start values: SetDefaults)
  // The file windows' folders, the recent files and the demo folder.
  TFileHistory& Files() { return files_; }
  const TFileHistory& Files() const { return files_; }

  // ---- display settings (frame_display.cpp)
  TColor CanvasFillColor() const { return display_.CanvasFillColor; }
  void SetCanvasFillColor(TColor c);
  TColor CanvasFontColor() const { return display_.CanvasFontColor; }
  void SetCanvasFontColor(TColor c);
  bool WorkCanvasOn() const { return display_.WorkCanvasOn; }
  void SetWorkCanvasOn(bool v) override;
  bool CanvasFrameOn() const { return display_.CanvasFrameOn; }
  void SetCanvasFrameOn(bool v);
  bool OnlyInside() const { return display_.OnlyInside; }
  void SetOnlyInside(bool v);
  bool DarkOutside() const { return display_.DarkOutside; }
  void SetDarkOutside(bool v);
  int DisplayMode() const { return display_.DisplayMode; }
  void SetDisplayMode(int mode);
  bool AlphaOn() const { return display_.AlphaOn; }
  void SetAlphaOn(bool v);
  bool ShowActLyrFrame() const { return display_.ShowActLyrFrame; }
  void SetShowActLyrFrame(bool v) override;
  uint8_t ActLyrDisplay() const { return display_.ActLyrDisplay; }
  void SetActLyrDisplay(uint8_t s) override;
  bool AutoZoomSmall() const { return display_.AutoZoomSmall; }
  void SetAutoZoomSmall(bool v);

  // Display commands.
  void WorkCanvasOnOffClick();
  void CanvasFrameOnOffClick();
  void ActLyrFrameOnOffClick();
  void AlphaOnOffClick();
  void ShowOnlyInsideClick();
  void DarkOutsideClick();
  void tbWorkCanvasClick();
  void tbActLyrDisplayClick();
  void ActLyrAlphaOnOffClick();
  void ActLyrMaskOnOffClick();
  void InputCanvasSizeClick();
  void DefineCanvasColorClick();
  void DefineFontColorClick();
  bool RightPanelVisible() const;
  void SetRightPanelVisible(bool v);
  void RightPanelOnOffClick();

  // ---- rendering (frame_render.cpp)
  int CurrentPage() const override;
  void SetCurrentPage(int page);
  TBasePaintboxRender* CurrentBox() const;
  TBasePaintboxRender* MainBox() const override { return pbRas; }
  TBasePaintboxRender* ActiveLayerBox() const override { return pbRas1; }
  ReducedLevels* ScreenLevels() override { return &screenLevels_; }
  bool RenderActiveLayerPart(const TRect& r) override;
  TBasePaintboxRender* NavigatorBox() const { return pbRasSmall; }
  // The layers panel (thumbnail list) goes into this widget's layout.
  QWidget* LayerPanelHost() const { return pnlLayerList; }
  QScrollBar* HorizontalBar() const { return HScrollBar1; }
  QScrollBar* VerticalBar() const { return VScrollBar1; }
  // The paint boxes' render and paint handlers.
  void pbRasRender(TBasePaintboxRender* sender, Bitmap& b);
  void pbRasPaint(TBasePaintboxRender* sender, Bitmap& canvas);
  void pbRas1Render(TBasePaintboxRender* sender, Bitmap& b);
  void pbRas1Paint(TBasePaintboxRender* sender, Bitmap& canvas);
  void pbRasSmallRender(TBasePaintboxRender* sender, Bitmap& b);
  void pbRasSmallPaint(TBasePaintboxRender* sender, Bitmap& canvas);
  // Between layers of a long render: true when Esc was pressed. Only polls
  // the event queue once the render has run for the poll delay (40 ms).
  bool EscPending();
  // Polls the event queue now: true when Esc was pressed. Other input waits.
  bool EscapePressed();
  void SetEscPollAfterMs(int ms) { escPollAfterMs_ = ms; }
  // Set when the last main canvas render stopped at an Esc.
  bool RenderAborted() const { return renderAborted_; }

  // ---- status (frame_status.cpp)
  void UpdateStatus();
  QString StatusText(int panel) const;
  // Panel 1 for a pointer at (x, y) over a paint box drawn through MainView.
  void ShowPixelStatus(TBasePaintboxRender* box, int x, int y);
  void ManagerProgress(const std::string& caption, const std::string& mainText,
                       const std::string& subText, uint8_t mainPos, uint8_t subPos);
  void ManagerCompleted(const std::string& text, int32_t elapsedMs);

  // ---- view commands (frame_view.cpp)
  void ZoomIn();
  void ZoomOut();
  void PanLeft();
  void PanRight();
  void PanUp();
  void PanDown();
  void AfterViewChange() override;
  void HomeAll();
  void HomeCanvas();
  void HomeActiveLayer();
  void HomeKey();
  void ActualSize();
  void RefreshClick();
  void PageChange();
  // Wheel at a global position: delta > 0 (up, away from the user) zooms in,
  // or out with WheelUpZoomsIn off; the canvas point under the pointer stays
  // under it.
  void WheelZoom(const QPoint& globalPos, int delta);
  // Settings key "FWheelUpZoomsIn" (section TRasFrame); 0 keeps wheel down
  // zooming in.
  bool WheelUpZoomsIn = true;
  // The right panel's width, dragged on the splitter (key "FRightPanelWidth").
  static constexpr int kRightPanelWidth = 240;
  int RightPanelWidth() const;
  void SetRightPanelWidth(int width);
  // The wheel anywhere over the frame (ignored while the layer list has the focus).
  bool FrameWheel(const QPoint& globalPos, int delta);
  void SyncScrollBars();
  void ScrollBarsToView();
  // A resized paint box keeps the view's scale and centre.
  void ViewportResized(TBasePaintboxRender* box);
  // The arrow and page keys move the view unless the layer list or the
  // opacity box has the focus.
  bool KeyNavAllowed() const;
  // Pointer handlers of the main canvas and the navigator.
  void pbRasMouseDown(TBasePaintboxRender* s, Qt::MouseButton b, Qt::MouseButtons bs,
                      Qt::KeyboardModifiers m, int x, int y);
  void pbRasMouseMove(TBasePaintboxRender* s, Qt::MouseButton b, Qt::MouseButtons bs,
                      Qt::KeyboardModifiers m, int x, int y);
  void pbRasMouseUp(TBasePaintboxRender* s, Qt::MouseButton b, Qt::MouseButtons bs,
                    Qt::KeyboardModifiers m, int x, int y);
  void pbRasSmallMouseMove(TBasePaintboxRender* s, Qt::MouseButton b, Qt::MouseButtons bs,
                           Qt::KeyboardModifiers m, int x, int y);
  void pbRasSmallMouseUp(TBasePaintboxRender* s, Qt::MouseButton b, Qt::MouseButtons bs,
                         Qt::KeyboardModifiers m, int x, int y);
  // Free Mode at button up: click zoom, drag zoom, right-drag pan.
  void FreeModeMouseUp(TBasePaintboxRender* box, Qt::MouseButton button) override;
  // Moves the pointer to the centre of a box (after a click zoom).
  void CenterPointer(TBasePaintboxRender* box);

  // ---- brushes, clipboard, undo (frame_brushes.cpp, frame_edit.cpp)
  TBrushCommands& Brushes() const { return *brushes_; }
  TEditCommands& Edit() const { return *edit_; }

  // Told after the panels changed their layout (full view, right panel).
  void SetOnInterfaceRefresh(std::function<void(TRasFrame*)> f) {
    onInterfaceRefresh_ = std::move(f);
  }

  // ---- full view (frame_full_view.cpp): F11 hides the tool bar, the tools
  // and the right panel (the main form its menu); F11 again brings back
  // what was shown before.
  bool FullView() const { return fullView_; }
  void SetFullView(bool on);

  // ---- the layers panel (frame_layers.cpp)
  TRasListBoxFrame* LayersPanel() const { return RasListFrame1; }
  // The tab of the "Active Layer" page: 0 Image, 1 Mask, 2 Red, 3 Green, 4 Blue.
  int ActiveTab() const;
  void SetActiveTab(int tab);

  // ---- the "Active Layer" page (frame_active_layer.cpp)
  // "Preview Mask Result" (tbTransMask) down: the page shows the layer as it
  // composes, with its mask and opacity; up: its raw data.
  bool PreviewMaskResult() const { return previewMask_; }
  // Sets the button's state only (no page switch, no render).
  void SetPreviewMaskResult(bool down);
  // The button's click: toggle, show the page, re-render it.
  void tbTransMaskClick();
  // The tab changed: re-render pbRas1 and the correction preview.
  void tcActLyrChange();
  // From the "All Layers" page, switch to "Active Layer" (the tool modes).
  void ShowActiveLayerPage() override;
  TTabControlColor* ActiveLayerTabs() const { return tcActLyr; }

  // The pop-up menus of the tool buttons, for the main menu to mirror.
  QMenu* CanvasMenu() const { return pmCanvas; }
  QMenu* FileMenu() const { return pmFile; }
  QMenu* LayerEditMenu() const { return pmLayerEdit; }
  QMenu* DisplayMenu() const { return pmDisplay; }
  QMenu* ActLyrDisplayMenu() const { return pmActLyrDisplay; }

 protected:
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildActions();
  void BuildToolBar();
  void BuildPages();
  void BuildActiveLayerPage();
  void BuildRightPanel();
  void BuildStatusBar();
  // A Home command's view: the window is remembered until the view changes
  // otherwise, so that a resize fits it again.
  void HomeTo(const TRect& window, TBasePaintboxRender* box);
  void BuildLayerPanel();
  void BuildFileCommands();
  // The view and display state a failed command puts back.
  std::function<void()> SaveViewState();
  void DrawCanvasFrame(Bitmap& canvas, const TViewRec& v);
  // Canvas frame, active-layer frame and state text over a MainView picture.
  void DrawMainOverlays(Bitmap& canvas, bool repaintNavigator);

  // ---- widgets
  QToolBar* ctrbarRas;
  QTabWidget* pgRas;
  QWidget* tsAllLayers;
  QWidget* tsActLayer;
  TBasePaintboxRender* pbRas;
  QScrollBar* VScrollBar1;
  QScrollBar* HScrollBar1;
  TTabControlColor* tcActLyr;
  TBasePaintboxRender* pbRas1;
  QToolButton* tbTransMask;
  QSplitter* spV;
  QWidget* pnlRasLyr;
  QSlider* tkbarAlpha;
  QLineEdit* edAlpha;
  TBasePaintboxRender* pbRasSmall;
  QWidget* pnlLayerList;
  TRasListBoxFrame* RasListFrame1 = nullptr;
  QMenu* pmLayerEdit = nullptr;
  QMenu* pmThumb = nullptr;
  QMenu* pmFile = nullptr;
  QStatusBar* StatusBar1;
  QLabel* StatusPanels[5];
  QMenu* pmCanvas;
  QMenu* pmDisplay;
  QMenu* pmActLyrDisplay;
  QToolBar* tlbarTools;
  TSettingsPanel* pnlSettings = nullptr;
  std::unique_ptr<TToolController> tools_;

  TRasImageManager* manager_;
  TRasPainter* painter_;
  TRasProcessor* processor_;
  std::unique_ptr<QtEditorDialogs> qtDialogs_;
  EditorDialogs* dialogs_;
  EditorActions* actions_;
  TBrushCommands* brushes_;
  TEditCommands* edit_;
  TGProgressDlg* progress_ = nullptr;
  bool eventsBound_ = false;
  QElapsedTimer progressPump_;
  QTimer* freeMemoryTimer_ = nullptr;  // after the views' sizes settle
  bool fullView_ = false;
  int panelWidth_ = kRightPanelWidth;  // the right panel's last width while shown
  // What full view hid: tool bar, tools tool bar, right panel.
  bool shownBeforeFullView_[3] = {true, true, true};

  // The pointer over the views: the modifiers of the last press on a paint
  // box, and the layers panel's drag, taken at every press on a thumbnail.
  struct TPointerState {
    Qt::KeyboardModifiers Shift;
    int DragIndex = -1;
    Qt::MouseButtons DragButtons;
    Qt::KeyboardModifiers DragShift;
  };

  TViewState view_;
  TDisplaySettings display_;
  TToolSettings toolSettings_;
  TFileHistory files_;
  TPointerState pointer_;
  TRasImageList brushList_;
  bool locked_ = false;
  bool debugMode_ = false;
  bool previewMask_ = false;
  int escPollAfterMs_ = 40;
  bool renderAborted_ = false;
  ReducedLevels screenLevels_;
  std::function<void(const PRasImage&)> onSaveUndo_;
  std::function<void(TRasFrame*)> onInterfaceRefresh_;

  // The views follow the document's notices.
  void DocumentChanged(const Project::Notice& n);
  // The active layer's parts of the frame: the layers panel's selection,
  // the opacity box, the tab colour, the status bar, the settings panel.
  void ShowActiveLayer();

  Project project_;
  // The password the open ".riz" project was read with ("" for the session's
  // own); in memory only, forgotten with the project.
  std::string projectPassword_;
  // The last answer to the archive's password question, while a load runs.
  std::string lastPasswordAnswer_;
  Project::ListenerId docListener_ = 0;

  // Dark Outside scratch bitmaps.
  Bitmap darkA_;
  Bitmap darkM_;
  QElapsedTimer renderClock_;
};

// Round(max(width, height) * 0.02): the margin the Home commands leave.
int32_t HomeMargin(int32_t width, int32_t height);

}  // namespace tv::app
