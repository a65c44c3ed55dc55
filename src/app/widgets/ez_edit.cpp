#include "app/widgets/ez_edit.h"

#include <QKeyEvent>

namespace tv::app {

bool TezEdit::AcceptsCharacter(QChar c) {
  return c == QChar('\b') || c == QChar('-') || c == QChar('.') ||
         (c >= QChar('0') && c <= QChar('9'));
}

void TezEdit::keyPressEvent(QKeyEvent* e) {
  // Only typed characters are filtered; editing and navigation keys carry
  // no printable text and keep their normal meaning.
  const QString text = e->text();
  if (text.size() == 1 && text[0].isPrint() && !AcceptsCharacter(text[0])) {
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

}  // namespace tv::app
