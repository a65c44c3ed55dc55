/*
 * Turns a tool mode into a cursor drawn from its resource icon at 32 by 32 pixels.
 */
#include "app/tools/tool_cursors.h"

#include <QIcon>
#include <QPixmap>

namespace tv::app {

QCursor ToolCursor(int mode) {
  static const char* const names[15] = {nullptr, "move",        "crop",   "rotate", "resize",
                                        "pick",  "canvas-size", "spray",  "cbs",    "cbs",
                                        "cbs",   "blur",        "eraser", "fill",   "text"};
  if (mode < 1 || mode > 14) return QCursor(Qt::ArrowCursor);
  const QPixmap pm =
      QIcon(QStringLiteral(":/icons/cursor-%1.svg").arg(QLatin1String(names[mode]))).pixmap(32, 32);
  if (pm.isNull()) return QCursor(Qt::CrossCursor);
  // Mode 5 anchors at (2, 29); every other mode anchors at the pixmap's centre.
  return mode == 5 ? QCursor(pm, 2, 29) : QCursor(pm, 16, 16);
}

}  // namespace tv::app
