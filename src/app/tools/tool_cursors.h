// The tool modes' pointer shapes: our own drawings in the resource
// (":/icons/cursor-*.svg"). Every shape but the colour picker marks its
// hot spot with a crosshair at the centre; the picker's is its tip.
#pragma once
#include <QCursor>

namespace tv::app {

// Mode 1..14 (saturation, brightness and contrast share one shape); the
// default arrow for 0 and anything else.
QCursor ToolCursor(int mode);

}  // namespace tv::app
