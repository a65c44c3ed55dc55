/*
 * Paints a single line of text into the target bitmap, image or mask, at a click. The dialog is
 * seeded with the last accepted answers, kept in a function-local static shared by every use. Text
 * is drawn only for a non-empty string with a pixel size of at least 1. Drawing goes through a
 * QPainter on a QImage view of the bitmap.
 */
#include "app/tools/text_tool.h"

#include <QPainter>

#include "app/context/editor_context.h"
#include "app/context/editor_dialogs.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/bitmap_view.h"

namespace tv::app {

const ToolInfo TTextTool::kInfo{.Id = tmText,
                                .ActionId = "acText",
                                .Caption = "Text",
                                .Name = "Text",
                                .Icon = ":/icons/tollvane-tool-text.svg",
                                .Cursor = ":/icons/cursor-text.svg",
                                .Hint = "Left:ForeColor/+  Ctrl+Left:BackColor/-",
                                .Page = ToolPage::ActiveLayer,
                                .Paint = true,
                                .Outline = OutlineKind::BrushCircleOnLayerPage,
                                .Bar = ToolBarPlace::AfterPaint,
                                .InDrawMenu = true};

namespace {
// The last answers are offered again.
TextStampRequest& LastRequest() {
  // The static is built on first use and lives for the rest of the run.
  static TextStampRequest r;
  return r;
}
}  // namespace

bool TTextTool::Click(const ToolEvent& e) {
  Bitmap* target = c_.TargetBitmap();
  if (!target || !target->HasPixels()) return false;
  const TToolSettings& s = c_.Settings();
  // Increase (plain or Shift) picks the foreground colour; Ctrl picks the background colour.
  const TColor colour = e.Increase ? s.ForeColor : s.BackColor;
  std::optional<TextStampRequest> r;
  {
    const DialogScope open(c_.InDialog);
    r = c_.Ctx().Dialogs().InputTextStamp(LastRequest());
  }
  if (!r || r->Text.isEmpty() || r->PixelSize < 1) return false;
  // Only an accepted, usable answer replaces the remembered one; a cancel keeps the previous
  // answers.
  LastRequest() = *r;
  QImage view = BitmapView(*target);
  // A null view ends the click with no change.
  if (view.isNull()) return false;
  QPainter p(&view);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::Antialiasing, true);
  QFont font(r->Family);
  font.setPixelSize(r->PixelSize);
  p.setFont(font);
  p.setPen(ToQColor(colour));
  // The box starts at the click in layer pixels and reaches past the bitmap by the text's rough
  // extent (pixel size times character count). The top-left, single-line alignment is therefore
  // never cut short by the box itself.
  p.drawText(QRect(e.Layer.X, e.Layer.Y, view.width() + r->PixelSize * r->Text.size(),
                   view.height() + r->PixelSize),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, r->Text);
  return true;
}

}  // namespace tv::app
