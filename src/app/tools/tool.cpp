/*
 * Builds the tool's pointer from its cursor resource at 32 x 32 pixels: the arrow when there is no
 * resource, and a cross when the resource does not load.
 */
#include "app/tools/tool.h"

#include <QIcon>
#include <QPixmap>

namespace tv::app {

QCursor TTool::Cursor() const {
  if (!info_.Cursor) return QCursor(Qt::ArrowCursor);
  const QPixmap pm = QIcon(QString::fromLatin1(info_.Cursor)).pixmap(32, 32);
  if (pm.isNull()) return QCursor(Qt::CrossCursor);
  return QCursor(pm, info_.HotSpot.X, info_.HotSpot.Y);
}

}  // namespace tv::app
