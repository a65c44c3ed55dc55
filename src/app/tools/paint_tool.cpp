/*
 * Describes the six brush tools and carries out their stamps. Every description asks for the
 * active-layer page, the brush settings and stamps along the pointer's moves, with a brush circle
 * as outline. At button down, spray and the three colour effects arm only inside the active layer;
 * blur and the eraser arm anywhere. The controller then calls Move for each due stamp and Click
 * for a short gesture. Both go through Stamp, which records the covered area for undo, applies the
 * mode's effect in layer pixels and reports the canvas rectangle it changed. Drag adds nothing and
 * returns true.
 */
#include "app/tools/paint_tool.h"

#include "app/context/editor_context.h"
#include "app/tools/tool_controller.h"
#include "engine/effect_paint.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "model/document/history.h"
#include "model/document/layer_commands.h"

namespace tv::app {

const ToolInfo TPaintTool::kSpray{.Id = tmSpray,
                                  .ActionId = "acSprayPaint",
                                  .Caption = "Spray Paint",
                                  .Name = "Spray Paint",
                                  .Icon = ":/icons/tollvane-tool-spray.svg",
                                  .Cursor = ":/icons/cursor-spray.svg",
                                  .Hint = "Left:ForeColor/+  Ctrl+Left:BackColor/-",
                                  .Page = ToolPage::ActiveLayer,
                                  .Paint = true,
                                  .Stroke = true,
                                  .Outline = OutlineKind::BrushCircle,
                                  .InDrawMenu = true};

const ToolInfo TPaintTool::kSaturation{.Id = tmSaturation,
                                       .ActionId = "acSaturationPaint",
                                       .Caption = "Saturation Paint",
                                       .Name = "Saturation Paint",
                                       .Icon = ":/icons/tollvane-tool-cbs.svg",
                                       .Cursor = ":/icons/cursor-cbs.svg",
                                       .Hint = "Left:ForeColor/+  Ctrl+Left:BackColor/-",
                                       .Page = ToolPage::ActiveLayer,
                                       .Paint = true,
                                       .Stroke = true,
                                       .Outline = OutlineKind::BrushCircle,
                                       .InDrawMenu = true};

const ToolInfo TPaintTool::kBrightness{.Id = tmBrightness,
                                       .ActionId = "acBrightnessPaint",
                                       .Caption = "Brightness Paint",
                                       .Name = "Brightness Paint",
                                       .Icon = ":/icons/tollvane-tool-cbs.svg",
                                       .Cursor = ":/icons/cursor-cbs.svg",
                                       .Hint = "Left:ForeColor/+  Ctrl+Left:BackColor/-",
                                       .Page = ToolPage::ActiveLayer,
                                       .Paint = true,
                                       .Stroke = true,
                                       .Outline = OutlineKind::BrushCircle,
                                       .InDrawMenu = true};

const ToolInfo TPaintTool::kContrast{.Id = tmContrast,
                                     .ActionId = "acContrastPaint",
                                     .Caption = "Contrast Paint",
                                     .Name = "Contrast Paint",
                                     .Icon = ":/icons/tollvane-tool-cbs.svg",
                                     .Cursor = ":/icons/cursor-cbs.svg",
                                     .Hint = "Left:ForeColor/+  Ctrl+Left:BackColor/-",
                                     .Page = ToolPage::ActiveLayer,
                                     .Paint = true,
                                     .Stroke = true,
                                     .Outline = OutlineKind::BrushCircle,
                                     .InDrawMenu = true};

const ToolInfo TPaintTool::kBlur{.Id = tmBlur,
                                 .ActionId = "acBlurPaint",
                                 .Caption = "Blur Paint",
                                 .Name = "Blur Paint",
                                 .Icon = ":/icons/tollvane-tool-blur.svg",
                                 .Cursor = ":/icons/cursor-blur.svg",
                                 .Hint = "Left:ForeColor/+  Ctrl+Left:BackColor/-",
                                 .Page = ToolPage::ActiveLayer,
                                 .Paint = true,
                                 .Stroke = true,
                                 .Outline = OutlineKind::BrushCircleOnLayerPage,
                                 .InDrawMenu = true};

const ToolInfo TPaintTool::kEraser{.Id = tmEraser,
                                   .ActionId = "acEraser",
                                   .Caption = "Eraser",
                                   .Name = "Eraser",
                                   .Icon = ":/icons/tollvane-tool-eraser.svg",
                                   .Cursor = ":/icons/cursor-eraser.svg",
                                   .Hint = "Left:Erase  Ctrl+Left:Restore",
                                   .Page = ToolPage::ActiveLayer,
                                   .Paint = true,
                                   .Stroke = true,
                                   .Outline = OutlineKind::BrushCircleOnLayerPage,
                                   .Bar = ToolBarPlace::AfterPaint,
                                   .InDrawMenu = true};

bool TPaintTool::Down(const ToolEvent&, bool inside) {
  // The inside flag is ignored for blur and the eraser, so their strokes may start off the layer.
  return inside || Info().Id == tmBlur || Info().Id == tmEraser;
}

bool TPaintTool::Stamp(const ToolEvent& e, TRect& touched) {
  EditorContext& ctx = c_.Ctx();
  TToolSettings& s = c_.Settings();
  const PRasImage layer = ctx.ActiveLayer();
  Bitmap* target = c_.TargetBitmap();
  // The eraser always works on the mask, which it makes when there is none.
  if (!layer || ((!target || !target->HasPixels()) && Info().Id != tmEraser)) return false;
  // A brush that is still empty is built from the current size, strength and foreground colour. If
  // that yields nothing either, the stamp is skipped.
  if (s.Brush.Empty()) s.Brush.Build(s.Size, s.Strength, s.ForeColor);
  if (s.Brush.Empty()) return false;
  TRasImage& brush = s.Brush.Brush();
  const Bitmap& mask = *brush.Mask;
  const TPoint p = e.Layer;
  // q is the brush's top-left corner in layer pixels, centring the mask on p. A 21 x 21 mask at
  // (100, 50) puts q at (90, 40).
  const TPoint q{p.X - mask.Width() / 2, p.Y - mask.Height() / 2};
  // The undo history keeps what the stamp is about to cover (a pixel more
  // on each side for the centre's rounding).
  if (History* h = ctx.Doc().GetHistory())
    h->TouchRect(*layer, target == layer->Mask.get(),
                 {q.X - 1, q.Y - 1, q.X + mask.Width() + 1, q.Y + mask.Height() + 1});
  bool changed = false;
  switch (Info().Id) {
    case tmSpray: {
      // Spray clips the brush to the target's own bounds, so a stamp near an edge paints only its
      // part inside the bitmap.
      const TRect clip{0, 0, target->Width(), target->Height()};
      // The brush painter takes the centre p, while the effect and blur calls below take the
      // corner q.
      changed = ctx.Painter().PaintBitmap_Brush(brush, p, &clip, *target);
      break;
    }
    case tmEraser: {
      // The layer's mask towards transparent (black) where the brush passes,
      // back towards opaque with Ctrl; a layer without a mask gets a fully
      // opaque one first, so only the stroke changes what shows.
      if (!LayerHasMask(*layer)) {
        // Without an image there is no size to give the new mask, so the stamp is dropped.
        if (!layer->Image || !layer->Image->HasPixels()) return false;
        auto opaque = std::make_unique<Bitmap>(layer->Image->Width(), layer->Image->Height());
        // The white fill makes a new mask that leaves every pixel showing.
        TRasProcessor().FillBitmap(opaque.get(), clWhite);
        layer->Mask = std::move(opaque);
      }
      // From here the eraser paints the mask, whatever TargetBitmap chose.
      target = layer->Mask.get();
      TRasImage eraser;
      // The eraser keeps the brush's shape (a copy of its mask) and its alpha, but replaces its
      // picture with one flat colour chosen by e.Increase.
      eraser.Image = std::make_unique<Bitmap>(brush.Image->Width(), brush.Image->Height());
      TRasProcessor().FillBitmap(eraser.Image.get(), e.Increase ? clBlack : clWhite);
      eraser.Mask = std::make_unique<Bitmap>(mask);
      eraser.Alpha = brush.Alpha;
      eraser.TransparentColor = clNone;
      const TRect clip{0, 0, target->Width(), target->Height()};
      changed = ctx.Painter().PaintBitmap_Brush(eraser, p, &clip, *target);
      break;
    }
    case tmSaturation:
    case tmBrightness:
    case tmContrast: {
      // The effect selector is 2 for saturation, 1 for brightness and 0 for contrast.
      const int kind = Info().Id == tmSaturation ? 2 : Info().Id == tmBrightness ? 1 : 0;
      // The row offset comes before the column, as q.Y then q.X. The direction flag is the inverse
      // of e.Increase, so only Ctrl strokes pass true.
      changed = PaintBitmap_Effect(*target, mask, q.Y, q.X, !e.Increase, kind, s.Strength);
      break;
    }
    case tmBlur:
      // Blur takes the same row-then-column corner, with the strength as its amount.
      changed = PaintBitmap_Blur(*target, mask, q.Y, q.X, s.Strength);
      break;
    default:
      return false;
  }
  // The stamp's layer box is moved into canvas space by the layer's offset. With the layer at
  // (200, 100), q = (90, 40) and a 21 x 21 mask, touched is (290, 140, 311, 161).
  if (changed)
    touched = {layer->Left + q.X, layer->Top + q.Y, layer->Left + q.X + mask.Width(),
               layer->Top + q.Y + mask.Height()};
  return changed;
}

void TPaintTool::Move(const ToolEvent& e) {
  TRect touched{};
  // Only a stamp that changed pixels re-renders, and only over its own canvas rectangle.
  if (Stamp(e, touched)) c_.RenderCanvasRect(touched);
}

bool TPaintTool::Click(const ToolEvent& e) {
  TRect touched{};
  // A click stamps once without re-rendering here. A true result makes the controller call
  // LayersChanged.
  return Stamp(e, touched);
}

}  // namespace tv::app
