/*
 * Paints a plain-text label inside a sunken styled frame, cutting the text at the right with an
 * ellipsis so it fits the contents area, and keeps the tool tip equal to the whole text exactly
 * while the shown text is cut.
 */
#include "app/widgets/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tv::app {

TElidedLabel::TElidedLabel(int preferredWidth, QWidget* parent)
    : QLabel(parent), preferredWidth_(preferredWidth) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextFormat(Qt::PlainText);
}

QSize TElidedLabel::sizeHint() const { return {preferredWidth_, QLabel::sizeHint().height()}; }

QSize TElidedLabel::minimumSizeHint() const {
  return {fontMetrics().horizontalAdvance(QStringLiteral("MMM")),
          QLabel::minimumSizeHint().height()};
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawFrame(&p);
  // Three pixels of padding on each side; the elision width is measured inside this padding.
  const QRect r = contentsRect().adjusted(3, 0, -3, 0);
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, shown);
  // The tool tip carries the whole text only while part of it is hidden.
  const QString tip = shown == text() ? QString() : text();
  if (toolTip() != tip) setToolTip(tip);
}

}  // namespace tv::app
