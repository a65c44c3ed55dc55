#include "app/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>

#include "app/ras_frame.h"
#include "app/tr.h"
#include "model/app_info.h"

namespace tv::app {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  frame_ = new TRasFrame(this);
  setCentralWidget(frame_);
  setWindowTitle(CaptionText());
  BuildMenus();
  frame_->OnInterfaceRefresh = [this](TRasFrame*) {
    acLeftPanelVisible->setChecked(frame_->RightPanelVisible());
  };
  // The form sees every key first and hands it to the frame.
  qApp->installEventFilter(this);
}

TMainForm::~TMainForm() { qApp->removeEventFilter(this); }

QString TMainForm::CaptionText() {
  return TrFormat("%s (%s) ", AppName().c_str(), VersionString().c_str());
}

void TMainForm::BuildMenus() {
  TRasFrame* f = frame_;
  QMenu* file = menuBar()->addMenu(Tr("File"));
  file->addAction(Tr("Exit"), this, &QWidget::close);

  QMenu* settings = menuBar()->addMenu(Tr("Settings"));
  settings->addAction(Tr("Define Canvas Color"), f, [f] { f->DefineCanvasColorClick(); });
  settings->addAction(Tr("Define Font Color"), f, [f] { f->DefineFontColorClick(); });
  QMenu* canvasSize = settings->addMenu(Tr("Canvas"));
  canvasSize->addAction(Tr("Input Canvas Size"), f, [f] { f->InputCanvasSizeClick(); });

  mnuDisplay = menuBar()->addMenu(Tr("Display"));
  QMenu* view = mnuDisplay->addMenu(Tr("View"));
  view->addAction(Tr("Home All"), f, [f] { f->HomeAll(); });
  view->addAction(Tr("Home Canvas"), f, [f] { f->HomeCanvas(); });
  view->addAction(Tr("Home Active Layer"), f, [f] { f->HomeActiveLayer(); });
  view->addAction(Tr("Actual Size"), f, [f] { f->ActualSize(); });
  view->addSeparator();
  view->addAction(Tr("Zoom In ( PgUp )"), f, [f] { f->ZoomIn(); });
  view->addAction(Tr("Zoom Out ( PgDn )"), f, [f] { f->ZoomOut(); });
  view->addSeparator();
  view->addAction(Tr("Left ( Alt + Left )"), f, [f] { f->PanLeft(); });
  view->addAction(Tr("Up ( Alt + Up )"), f, [f] { f->PanUp(); });
  view->addAction(Tr("Right ( Alt + Right )"), f, [f] { f->PanRight(); });
  view->addAction(Tr("Down ( Alt + Down )"), f, [f] { f->PanDown(); });
  QMenu* canvas = mnuDisplay->addMenu(Tr("Canvas"));
  canvas->addActions({f->acCanvasFrame, f->acWorkCanvas, f->acOnlyInside, f->acDarkOutside});
  mnuDisplay->addAction(f->acAlphaOn);
  mnuDisplay->addAction(f->acActLyrFrame);
  QMenu* mode = mnuDisplay->addMenu(Tr("Display Mode ( Ctrl + W ) "));
  mode->addActions({f->acRealImage, f->acRectangle});
  acLeftPanelVisible = mnuDisplay->addAction(Tr("Left Panel Visible"));
  acLeftPanelVisible->setCheckable(true);
  connect(acLeftPanelVisible, &QAction::triggered, f, [f] { f->RightPanelOnOffClick(); });
  for (QMenu* m : {mnuDisplay, canvas, mode}) {
    connect(m, &QMenu::aboutToShow, this, [this] {
      frame_->UpdateDisplayChecks();
      acLeftPanelVisible->setChecked(frame_->RightPanelVisible());
    });
  }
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
      QMessageBox::question(this, windowTitle(),
                            TrFormat("Are you sure to exit [ %s ].", AppName().c_str()),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    e->ignore();
    return;
  }
  e->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (frame_->FrameKeyDown(k->key(), k->modifiers())) return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

}  // namespace tv::app
