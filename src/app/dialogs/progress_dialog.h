// TGProgressDlg: the one progress window of the process, fed by the layer
// manager's OnProgress and OnCompleted events.
#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

namespace tv::app {

class TGProgressDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TGProgressDlg(QWidget* parent = nullptr);

  int MainPosition() const;
  void SetMainPosition(int value);
  int SubPosition() const;
  void SetSubPosition(int value);
  QString MainCaption() const;
  void SetMainCaption(const QString& text);
  QString SubCaption() const;
  void SetSubCaption(const QString& text);
  int ElapseSec() const { return elapseSec_; }
  void SetElapseSec(int seconds);
  int RemainSec() const { return remainSec_; }
  void SetRemainSec(int seconds);

  // "Elapse Time: h:m:s"" style text, unpadded.
  static QString TimeText(const char* format, int seconds);

  QLabel* lblMain;
  QProgressBar* PrgsBarMain;
  QLabel* lblSub;
  QProgressBar* PrgsBarSub;
  QLabel* lblElapse;
  QLabel* lblRemain;
  QLabel* lblDebug;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void ShowInFront();

  int elapseSec_ = 0;
  int remainSec_ = 0;
};

}  // namespace tv::app
