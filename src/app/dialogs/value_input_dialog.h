// TRasValueInputDlg: asks for two integers, optionally tied by a ratio
// (first / second) while "Remain Ratio" is ticked.
#pragma once
#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;

namespace tv::app {

class TezEdit;

class TRasValueInputDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TRasValueInputDlg(QWidget* parent = nullptr);

  void SetCaption1(const QString& text);
  void SetCaption2(const QString& text);
  void SetValue1(int value);
  void SetValue2(int value);
  // The edit's text as an integer; std::invalid_argument when it is not one.
  int GetValue1() const;
  int GetValue2() const;

  double Ratio = 0;  // first value / second value; 0 = not yet known
  bool RatioMode = false;

  QLabel* lbl1;
  TezEdit* ed1;
  QLabel* lbl2;
  TezEdit* ed2;
  QCheckBox* ckbxRemainRatio;

  // The coupling, as the edits' change handlers run it (public for tests).
  void ed1Change();
  void ed2Change();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool Coupled() const;
  bool updating_ = false;
};

// Text -> integer the way the value boxes read it; nothing when it is not one.
std::optional<int> ParseInteger(const QString& text);

}  // namespace tv::app
