// TezEdit: an edit box that takes only the characters of a decimal number.
#pragma once
#include <QLineEdit>

namespace tv::app {

class TezEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TezEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
  // Backspace, '-', '.' and the digits pass; every other typed character is dropped.
  static bool AcceptsCharacter(QChar c);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace tv::app
