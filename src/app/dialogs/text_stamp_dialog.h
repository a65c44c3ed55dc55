// The Text tool's dialog: a line of text, a font and a size in pixels.
#pragma once
#include <QDialog>

#include "app/context/editor_dialogs.h"

class QFontComboBox;
class QLineEdit;
class QSpinBox;

namespace tv::app {

class TTextStampDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TTextStampDlg(QWidget* parent = nullptr);
  void SetRequest(const TextStampRequest& r);
  TextStampRequest Request() const;

 private:
  QLineEdit* edText;
  QFontComboBox* cbFont;
  QSpinBox* seSize;
};

}  // namespace tv::app
