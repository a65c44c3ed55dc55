#include "app/main_form.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenuBar>

#include "app/editor_actions.h"
#include "app/editor_dialogs.h"
#include "app/ras_frame.h"
#include "app/tr.h"
#include "model/app_info.h"

namespace tv::app {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  frame_ = new TRasFrame(this);
  setCentralWidget(frame_);
  setWindowTitle(CaptionText());
  setWindowIcon(QIcon(QStringLiteral(":/icons/tollvane.svg")));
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
  mnuFile->addAction(a.Get("Print1"));
  mnuFile->addAction(a.Get("acExit"));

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
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shown_) return;
  shown_ = true;
  frame_->HomeCanvas();
  frame_->FrameEnter();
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
