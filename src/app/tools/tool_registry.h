// Every tool of the editor. A new tool is its file pair and one line in
// tool_registry.cpp; the controller, the commands, the tool bar and the
// paint pop-up take what they show of it from its ToolInfo.
#pragma once
#include <memory>
#include <vector>

#include "app/tools/tool.h"

namespace tv::app {

// One of each tool, in mode order.
std::vector<std::unique_ptr<TTool>> MakeTools(TToolController& c);

}  // namespace tv::app
