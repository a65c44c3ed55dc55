/*
 * A fixed-size, always-on-top progress window with a main and a sub progress bar (each 0 to 100),
 * their captions, and elapsed and remaining time labels. Each setter shows and raises the window
 * if it is hidden, then repaints the changed widget at once, so updates appear even while the
 * caller's long work holds the event loop. Showing the window clears the time labels and retitles
 * it. Hiding it puts the captions and bars back to their starting texts and zero, so each run
 * starts clean.
 */
#include "app/progress_dialog.h"

#include <QLabel>
#include <QProgressBar>

#include "app/tr.h"
#include "model/app_info.h"

namespace tv::app {

namespace {

// The label is a child of parent, so Qt deletes it with the dialog; colour goes into the style
// sheet exactly as given.
QLabel* MakeLabel(QWidget* parent, const QRect& r, const char* colour, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(r);
  l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(colour)));
  return l;
}

QProgressBar* MakeBar(QWidget* parent, const QRect& r) {
  auto* b = new QProgressBar(parent);
  b->setGeometry(r);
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
  setFixedSize(515, 163);
  lblMain = MakeLabel(this, {16, 16, 489, 17}, "navy", Tr("Main Progress"));
  PrgsBarMain = MakeBar(this, {16, 40, 489, 25});
  lblSub = MakeLabel(this, {16, 80, 481, 16}, "navy", Tr("Sub Progress"));
  PrgsBarSub = MakeBar(this, {16, 104, 489, 25});
  lblElapse = MakeLabel(this, {16, 141, 249, 13}, "green", Tr("Elapsed Time: "));
  lblRemain = MakeLabel(this, {344, 141, 153, 13}, "blue", Tr("Remain Time: "));
  lblDebug = new QLabel(this);
  lblDebug->move(248, 80);
  lblDebug->hide();
}

void TGProgressDlg::ShowInFront() {
  if (!isVisible()) {
    show();
    raise();
  }
}

int TGProgressDlg::MainPosition() const { return PrgsBarMain->value(); }
int TGProgressDlg::SubPosition() const { return PrgsBarSub->value(); }
QString TGProgressDlg::MainCaption() const { return lblMain->text(); }
QString TGProgressDlg::SubCaption() const { return lblSub->text(); }

// The value wraps modulo maximum+1 rather than being clamped: with the range 0..100, 150 shows as
// 49 and 101 as 0.
void TGProgressDlg::SetMainPosition(int value) {
  PrgsBarMain->setValue(value % (PrgsBarMain->maximum() + 1));
  ShowInFront();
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

// Splits a count of seconds into hours, minutes and seconds for the format: 3725 gives 1, 2 and 5.
QString TGProgressDlg::TimeText(const char* format, int seconds) {
  return TrFormat(format, seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

void TGProgressDlg::SetElapseSec(int seconds) {
  elapseSec_ = seconds;
  // Zero or a negative count hides the label, but its text is still updated.
  lblElapse->setVisible(seconds > 0);
  lblElapse->setText(TimeText("Elapse Time: %d:%d:%d\"", seconds));
  lblElapse->repaint();
}

void TGProgressDlg::SetRemainSec(int seconds) {
  remainSec_ = seconds;
  lblRemain->setVisible(seconds > 0);
  lblRemain->setText(TimeText("Remain Time: %d:%d:%d\"", seconds));
  lblRemain->repaint();
}

void TGProgressDlg::showEvent(QShowEvent* e) {
  lblDebug->hide();
  lblElapse->clear();
  lblRemain->clear();
  setWindowTitle(TrFormat("%s Running Progress", AppName().c_str()));
  QDialog::showEvent(e);
}

void TGProgressDlg::hideEvent(QHideEvent* e) {
  lblMain->setText(Tr("Main Progress"));
  lblSub->setText(Tr("Sub Progress"));
  PrgsBarMain->setValue(0);
  PrgsBarSub->setValue(0);
  QDialog::hideEvent(e);
}

}  // namespace tv::app
