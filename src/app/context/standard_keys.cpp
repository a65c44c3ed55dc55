#include "app/context/standard_keys.h"

#include <QAction>
#include <QKeySequence>
#include <iterator>

#include "app/context/editor_actions.h"

namespace tv::app {

namespace {

// Ctrl+S / Ctrl+Shift+S and the undo keys belong to their own commands.
constexpr StandardKey kKeys[] = {
    {"acNewProject", "Ctrl+N"},
    {"acOpenImageFile", "Ctrl+O"},
    {"acHelp", "F1"},
    {"acExit", "Ctrl+Q"},
    {"acZoomIn", "Ctrl+="},
    {"acZoomIn", "Ctrl++"},
    {"acZoomOut", "Ctrl+-"},
    {"acHomeKey", "Ctrl+0"},
    {"acActualSize", "Ctrl+1"},
    {"acTrashImage", "Del"},
    // One letter per tool, as image editors use them.
    {"acMove", "M"},
    {"acCrop", "C"},
    {"acRotate", "R"},
    {"acResize", "S"},
    {"acTransparentColor", "O"},
    {"acDefineCanvasSize", "A"},
    {"acSprayPaint", "B"},
    {"acSaturationPaint", "H"},
    {"acBrightnessPaint", "D"},
    {"acContrastPaint", "N"},
    {"acBlurPaint", "U"},
    {"acEraser", "E"},
    {"acFillPaint", "F"},
    {"acText", "T"},
};

}  // namespace

const StandardKey* StandardKeys(int& count) {
  count = static_cast<int>(std::size(kKeys));
  return kKeys;
}

void AddStandardKeys(EditorActions& actions) {
  for (const StandardKey& k : kKeys) {
    QAction* a = actions.Get(k.Id);
    if (!a) continue;
    const QKeySequence key(QString::fromLatin1(k.Key), QKeySequence::PortableText);
    QList<QKeySequence> keys = a->shortcuts();
    if (keys.contains(key)) continue;
    const bool first = keys.isEmpty();
    keys << key;
    a->setShortcuts(keys);
    // Tool tips name the first key, as the registry writes them.
    if (first)
      a->setToolTip(
          QStringLiteral("%1 (%2)").arg(a->statusTip().isEmpty() ? a->toolTip() : a->statusTip(),
                                        key.toString(QKeySequence::NativeText)));
  }
}

}  // namespace tv::app
