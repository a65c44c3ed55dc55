/*
 * Handles the click of the Set Transparent Color tool. It reads the 24-bit pixel under the pointer
 * in layer coordinates, asks for confirmation and stores that colour on the active layer. A false
 * return means nothing changed: no layer or image, another pixel format, a click outside the
 * image, or a refused question.
 */
#include "app/tools/transparent_tool.h"

#include "app/context/editor_context.h"
#include "app/context/editor_dialogs.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"

namespace tv::app {

const ToolInfo TTransparentTool::kInfo{.Id = tmTransparent,
                                       .ActionId = "acTransparentColor",
                                       .Caption = "Define Transparent Color",
                                       .Name = "Set Transparent Color",
                                       .Icon = ":/icons/cursor-pick.svg",
                                       .Cursor = ":/icons/cursor-pick.svg",
                                       .HotSpot = {2, 29},
                                       .Hint = "Left Click",
                                       .Page = ToolPage::ActiveLayer,
                                       .Bar = ToolBarPlace::BeforePaint};

bool TTransparentTool::Click(const ToolEvent& e) {
  EditorContext& ctx = c_.Ctx();
  const PRasImage layer = ctx.ActiveLayer();
  if (!layer || !layer->Image || layer->Image->GetPixelFormat() != PixelFormat::Bit24) return false;
  const Bitmap& img = *layer->Image;
  const TPoint q = e.Layer;
  if (q.X < 0 || q.Y < 0 || q.X >= img.Width() || q.Y >= img.Height()) return false;
  // Each pixel takes three bytes in blue, green, red order, so byte 2 is red and byte 0 is blue.
  const uint8_t* p = img.ScanLine(q.Y) + 3 * q.X;
  const int r = p[2], g = p[1], b = p[0];
  bool yes = false;
  {
    const DialogScope open(c_.InDialog);
    yes = ctx.Dialogs().Confirm(
        Tr("Set Transparent Color"),
        TrFormat("Are you sure to Assign Transparent Color [R:%1 G:%2 B:%3 ] to [ %4 ]?", r, g, b,
                 layer->Name));
  }
  if (!yes) return false;
  // Packs red into the low byte and blue into the high byte, so r=255, g=0, b=16 gives 0x1000FF.
  layer->TransparentColor = static_cast<TColor>(r | (g << 8) | (b << 16));
  return true;
}

}  // namespace tv::app
