#include "app/main_form.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>

#include "app/editor_actions.h"
#include "app/editor_dialogs.h"
#include "app/frame_brushes.h"
#include "app/frame_edit.h"
#include "app/help_commands.h"
#include "app/ras_frame.h"
#include "app/shell_services.h"
#include "engine/settings_store.h"
#include "app/tr.h"
#include "model/app_info.h"
#include "model/brush_library.h"

namespace tv::app {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  frame_ = new TRasFrame(this);
  setCentralWidget(frame_);
  setWindowTitle(CaptionText());
  setWindowIcon(QIcon(QStringLiteral(":/icons/tollvane.svg")));
  MakerSettings maker;
  maker.Read(Settings());
  shell_ = new TShellServices(*frame_, maker, this);
  BuildMenus();
}

TMainForm::~TMainForm() = default;

QString TMainForm::CaptionText() {
  return TrFormat("%s (%s) ", AppName().c_str(), VersionString().c_str());
}

void TMainForm::BuildMenus() {
  EditorActions& a = frame_->Actions();
  a.Add({"acExit", "Exit", nullptr, {}, "application-exit"}, [this] { close(); });

  mnuFile = menuBar()->addMenu(Tr("File"));
  // The frame's File drop-down, recent files included, then Exit.
  QMenu* frameFile = frame_->FileMenu();
  mnuFile->addActions(frameFile->actions());
  mnuFile->addSeparator();
  mnuFile->addAction(a.Get("acShareArtWork"));
  mnuFile->addAction(a.Get("acCheckUpdate"));
  mnuFile->addAction(a.Get("acExit"));
  connect(mnuFile, &QMenu::aboutToShow, frameFile, &QMenu::aboutToShow);

  QMenu* layer = menuBar()->addMenu(Tr("Layer"));
  for (const char* id : {"acNewImage", "acNewMask", "acDuplicateImage", "acTrashImage", "acTrashMask",
                         "acClearImage"})
    layer->addAction(a.Get(id));
  layer->addSeparator();
  layer->addActions(frame_->LayerEditMenu()->actions());
  layer->addSeparator();
  for (const char* id : {"acShowAll", "acHideAll", "acResizeCanvasWithAll"}) layer->addAction(a.Get(id));
  connect(layer, &QMenu::aboutToShow, &a, &EditorActions::RefreshStates);

  // ---- tools: the tool modes and the paint commands, after the edit commands
  QMenu* edit = menuBar()->addMenu(Tr("Edit"));
  frame_->Edit().FillMenu(edit);  // frame_edit.cpp
  edit->addSeparator();
  for (const char* id : {"acFreeMode", "acMove", "acCrop", "acRotate", "acResize",
                         "acTransparentColor", "acDefineCanvasSize"})
    edit->addAction(a.Get(id));
  QMenu* draw = edit->addMenu(Tr("Draw"));
  for (const char* id : {"acSprayPaint", "acSaturationPaint", "acBrightnessPaint",
                         "acContrastPaint", "acBlurPaint", "acEraser", "acFillPaint", "acText"})
    draw->addAction(a.Get(id));
  draw->addSeparator();
  draw->addAction(a.Get("acFillColor"));
  QMenu* brushMode = edit->addMenu(Tr("Brush Mode"));
  brushMode->addAction(a.Get("acUserDefineColor"));
  brushMode->addAction(a.Get("acOriginalBrush"));
  edit->addAction(a.Get("acBriContrSatur"));
  for (QMenu* m : {edit, draw, brushMode})
    connect(m, &QMenu::aboutToShow, &a, &EditorActions::RefreshStates);
  // ---- end tools

  mnuSettings = menuBar()->addMenu(Tr("Settings"));
  mnuSettings->addAction(a.Get("acDefineCanvasColor"));
  mnuSettings->addAction(a.Get("acDefineFontColor"));
  QMenu* canvasSize = mnuSettings->addMenu(Tr("Canvas"));
  canvasSize->addAction(a.Get("acInputCanvasSize"));

  mnuDisplay = menuBar()->addMenu(Tr("Display"));
  QMenu* view = mnuDisplay->addMenu(Tr("View"));
  for (const char* id : {"acHomeAll", "acHomeCanvas", "acHomeActiveLayer", "acActualSize"})
    view->addAction(a.Get(id));
  view->addSeparator();
  view->addAction(a.Get("acZoomIn"));
  view->addAction(a.Get("acZoomOut"));
  view->addSeparator();
  for (const char* id : {"acPanLeft", "acPanUp", "acPanRight", "acPanDown"})
    view->addAction(a.Get(id));
  QMenu* canvas = mnuDisplay->addMenu(Tr("Canvas"));
  for (const char* id : {"acCanvasFrame", "acWorkCanvas", "acOnlyInside", "acDarkOutside"})
    canvas->addAction(a.Get(id));
  mnuDisplay->addAction(a.Get("acAlphaOn"));
  mnuDisplay->addAction(a.Get("acActLyrFrame"));
  QMenu* mode = mnuDisplay->addMenu(Tr("Display Mode"));
  mode->addAction(a.Get("acRealImage"));
  mode->addAction(a.Get("acRectangle"));
  mode->addSeparator();
  mode->addAction(a.Get("acSwitchDisplayMode"));
  mnuDisplay->addAction(a.Get("acRightPanel"));
  for (QMenu* m : {mnuDisplay, canvas, mode})
    connect(m, &QMenu::aboutToShow, &a, &EditorActions::RefreshStates);
  frame_->Brushes().FillMenu(menuBar()->addMenu(Tr("Brush")));  // frame_brushes.cpp

  mnuHelp = menuBar()->addMenu(Tr("Help"));
  AddHelpMenu(mnuHelp, a);  // help_commands.cpp
  QMenu* tutorials = mnuHelp->addMenu(Tr("Tutorials"));
  tutorials->menuAction()->setObjectName("mnuTutorials");
  tutorials->menuAction()->setVisible(
      shell_->FillTutorials(tutorials, QString::fromStdString(DataPath() + "Tutorials/")));
  for (const char* id : {"acEmailMe", "acJoinMailingList", "acCheckUpdate"}) mnuHelp->addAction(a.Get(id));
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shown_) return;
  shown_ = true;
  frame_->HomeCanvas();
  frame_->FrameEnter();
  shell_->StartupCheck();
  if (OnFirstShow) OnFirstShow();
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // Saving the project is asked here once the project commands exist.
  if (ConfirmClose &&
      !frame_->Dialogs().Confirm(windowTitle(),
                                 TrFormat("Are you sure to exit [ %s ].", AppName().c_str()))) {
    e->ignore();
    return;
  }
  e->accept();
}

}  // namespace tv::app
