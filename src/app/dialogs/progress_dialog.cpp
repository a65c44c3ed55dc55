/*
 * Lays out a fixed-size progress window with a main and a sub bar, their captions, and elapsed and
 * remaining time labels. Each position and caption setter writes its widget, shows and raises the
 * window if hidden, and repaints at once so the change is drawn without waiting for the event
 * loop. Hiding resets the captions and both bars, and showing clears the time labels, so each run
 * starts blank.
 */
#include "app/dialogs/progress_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "app/i18n/tr.h"
#include "model/shell/app_info.h"

namespace tv::app {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* colour, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(colour)));
  return l;
}

QProgressBar* MakeBar(QWidget* parent) {
  auto* b = new QProgressBar(parent);
  // Both bars run 0..100, the range the position setters wrap into.
  b->setRange(0, 100);
  b->setValue(0);
  b->setTextVisible(false);
  return b;
}

}  // namespace

TGProgressDlg::TGProgressDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
  setWindowTitle(Tr("Progress Bar"));
  lblMain = MakeLabel(this, "navy", Tr("Main Progress"));
  PrgsBarMain = MakeBar(this);
  lblSub = MakeLabel(this, "navy", Tr("Sub Progress"));
  PrgsBarSub = MakeBar(this);
  lblElapse = MakeLabel(this, "green", Tr("Elapsed Time: "));
  lblRemain = MakeLabel(this, "blue", Tr("Remain Time: "));
  lblDebug = new QLabel(this);
  lblDebug->hide();
  for (QWidget* w : {static_cast<QWidget*>(lblMain), static_cast<QWidget*>(lblSub)})
    w->setMinimumWidth(w->fontMetrics().averageCharWidth() * 60);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 10);
  col->addWidget(lblMain);
  col->addWidget(PrgsBarMain);
  auto* subRow = new QHBoxLayout;
  subRow->addWidget(lblSub, 1);
  subRow->addWidget(lblDebug);
  col->addSpacing(8);
  col->addLayout(subRow);
  col->addWidget(PrgsBarSub);
  auto* times = new QHBoxLayout;
  times->addWidget(lblElapse);
  times->addStretch(1);
  times->addWidget(lblRemain);
  col->addSpacing(4);
  col->addLayout(times);
  // The window takes its layout's size and cannot be resized by the user; it grows and shrinks as
  // labels show or hide.
  col->setSizeConstraint(QLayout::SetFixedSize);
}

void TGProgressDlg::ShowInFront() {
  // Showing and raising only when hidden keeps each update from pulling the window forward again.
  if (!isVisible()) {
    show();
    raise();
  }
}

int TGProgressDlg::MainPosition() const { return PrgsBarMain->value(); }
int TGProgressDlg::SubPosition() const { return PrgsBarSub->value(); }
QString TGProgressDlg::MainCaption() const { return lblMain->text(); }
QString TGProgressDlg::SubCaption() const { return lblSub->text(); }

void TGProgressDlg::SetMainPosition(int value) {
  // Values wrap instead of clamping: on 0..100, 100 stays 100, 101 becomes 0 and 150 becomes 49.
  PrgsBarMain->setValue(value % (PrgsBarMain->maximum() + 1));
  ShowInFront();
  // repaint draws now, unlike update, so progress shows during long work that does not return to
  // the event loop.
  PrgsBarMain->repaint();
}

void TGProgressDlg::SetSubPosition(int value) {
  PrgsBarSub->setValue(value % (PrgsBarSub->maximum() + 1));
  ShowInFront();
  PrgsBarSub->repaint();
}

void TGProgressDlg::SetMainCaption(const QString& text) {
  ShowInFront();
  lblMain->setText(text);
  lblMain->repaint();
}

void TGProgressDlg::SetSubCaption(const QString& text) {
  ShowInFront();
  lblSub->setText(text);
  lblSub->repaint();
}

QString TGProgressDlg::TimeText(const char* format, int seconds) {
  // 3725 seconds gives 1, 2 and 5, shown unpadded as 1:2:5.
  return TrFormat(format, seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

void TGProgressDlg::SetElapseSec(int seconds) {
  elapseSec_ = seconds;
  // Zero or negative time hides the label while the value and text are still stored.
  lblElapse->setVisible(seconds > 0);
  lblElapse->setText(TimeText("Elapse Time: %1:%2:%3\"", seconds));
  lblElapse->repaint();
}

void TGProgressDlg::SetRemainSec(int seconds) {
  remainSec_ = seconds;
  lblRemain->setVisible(seconds > 0);
  lblRemain->setText(TimeText("Remain Time: %1:%2:%3\"", seconds));
  lblRemain->repaint();
}

void TGProgressDlg::showEvent(QShowEvent* e) {
  lblDebug->hide();
  lblElapse->clear();
  lblRemain->clear();
  // Set on every show, with the program's name from AppName.
  setWindowTitle(TrFormat("%1 Running Progress", AppName()));
  QDialog::showEvent(e);
}

void TGProgressDlg::hideEvent(QHideEvent* e) {
  // The next showing begins at 0 with the default captions.
  lblMain->setText(Tr("Main Progress"));
  lblSub->setText(Tr("Sub Progress"));
  PrgsBarMain->setValue(0);
  PrgsBarSub->setValue(0);
  QDialog::hideEvent(e);
}

}  // namespace tv::app
