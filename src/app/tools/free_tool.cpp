/*
 * Describes Free Mode: the arrow pointer, the paint boxes' rubber band, the active layer's frame
 * hidden, the command placed before the paint button, and Esc as its key.
 */
#include "app/tools/free_tool.h"

namespace tv::app {

const ToolInfo TFreeTool::kInfo{.Id = tmFree,
                                .ActionId = "acFreeMode",
                                .Caption = "Free Mode",
                                .Name = "Free Mode",
                                .Icon = ":/icons/tollvane-free-mode.svg",
                                .RubberBand = true,
                                .LayerFrame = false,
                                .Bar = ToolBarPlace::BeforePaint,
                                .Key = Qt::Key_Escape};

}  // namespace tv::app
