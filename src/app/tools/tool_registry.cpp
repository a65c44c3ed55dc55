/*
 * Builds one instance of each tool, each bound to the given controller, and returns them in a
 * fixed order. The paint tool appears six times, so those modes differ by the kind passed to its
 * constructor, not by class.
 */
#include "app/tools/tool_registry.h"

#include "app/tools/canvas_size_tool.h"
#include "app/tools/crop_tool.h"
#include "app/tools/fill_tool.h"
#include "app/tools/free_tool.h"
#include "app/tools/move_tool.h"
#include "app/tools/paint_tool.h"
#include "app/tools/resize_tool.h"
#include "app/tools/rotate_tool.h"
#include "app/tools/text_tool.h"
#include "app/tools/transparent_tool.h"

namespace tv::app {

std::vector<std::unique_ptr<TTool>> MakeTools(TToolController& c) {
  std::vector<std::unique_ptr<TTool>> t;
  // Position 0 is the Free tool, and positions 1 to 14 line up with the names in ToolCursor, so
  // inserting a tool here shifts both lists.
  t.push_back(std::make_unique<TFreeTool>(c));
  t.push_back(std::make_unique<TMoveTool>(c));
  t.push_back(std::make_unique<TCropTool>(c));
  t.push_back(std::make_unique<TRotateTool>(c));
  t.push_back(std::make_unique<TResizeTool>(c));
  t.push_back(std::make_unique<TTransparentTool>(c));
  t.push_back(std::make_unique<TCanvasSizeTool>(c));
  t.push_back(std::make_unique<TPaintTool>(c, TPaintTool::kSpray));
  t.push_back(std::make_unique<TPaintTool>(c, TPaintTool::kSaturation));
  t.push_back(std::make_unique<TPaintTool>(c, TPaintTool::kBrightness));
  t.push_back(std::make_unique<TPaintTool>(c, TPaintTool::kContrast));
  t.push_back(std::make_unique<TPaintTool>(c, TPaintTool::kBlur));
  t.push_back(std::make_unique<TPaintTool>(c, TPaintTool::kEraser));
  t.push_back(std::make_unique<TFillTool>(c));
  t.push_back(std::make_unique<TTextTool>(c));
  return t;
}

}  // namespace tv::app
