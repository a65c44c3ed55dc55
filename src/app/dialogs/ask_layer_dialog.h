// TAskLayerDlg: a question with two choices (the active layer, or the
// selected layers).
#pragma once
#include <QDialog>

class QLabel;
class QRadioButton;
class QGroupBox;

namespace tv::app {

class TAskLayerDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TAskLayerDlg(QWidget* parent = nullptr);
  // Caption, question and the two items; item 0 is preselected.
  void Setup(const QString& caption, const QString& question, const QString& item0,
             const QString& item1);
  // The chosen item (0 or 1).
  int ItemIndex() const;
  void SetItemIndex(int index);

  QLabel* lblAsk;
  QGroupBox* rdgpItems;
  QRadioButton* items[2];
};

// Shows the dialog modally: the chosen item after OK, -1 after Cancel.
int AskLayer(QWidget* parent, const QString& caption, const QString& question, const QString& item0,
             const QString& item1);

}  // namespace tv::app
