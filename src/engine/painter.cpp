/*
 * Implements TRasPainter's painting. Each blended or copied paint first returns quietly on bitmaps
 * without pixels and reports a non-24-bit bitmap through Refuse. It then hands one pixel rule (a
 * BlendJob) to Walk, which sizes the destination to the viewport, plans the reachable pixels with
 * PlanWalk and runs RunBlend. Plain copies take the same route through CopyWalk and RunCopyBytes
 * with the format's bytes per pixel. Fit-in painting first rebuilds the view through the view
 * controller, so the image maps into a rectangle, and GetFitInRect repeats that setup to measure
 * the covered pixels. Thread-local plans and scratch bitmaps give each painting thread its own
 * working state, and an ArithmeticError ends a paint without output.
 */
#include "engine/painter.h"

#include <algorithm>
#include <cstdlib>

#include "engine/checked.h"
#include "engine/composite_walk.h"
#include "engine/diagnostics.h"

namespace tv {

namespace {

const TRasViewControler& VC() { return ViewController(); }

bool Is24(const Bitmap& b) { return b.GetPixelFormat() == PixelFormat::Bit24; }

// Only reports; every caller returns right after it, so a refused paint leaves the destination as
// it was.
void Refuse(const char* routine) {
  ReportDiagnostic(std::string("TRasPainter.") + routine + "( ) - none pf24Bit");
}

// Step 1 of the walk: the destination takes the viewport's size.
void FitDestination(const TViewRec& v, Bitmap& dest) {
  // SetSize is skipped when the destination already matches the viewport.
  if (dest.Width() != v.ViewWidth || dest.Height() != v.ViewHeight)
    dest.SetSize(v.ViewWidth, v.ViewHeight);
}

// One walk with one pixel rule; an arithmetic error inside ends it quietly.
void Walk(const TViewRec& v, const Bitmap& image, const Bitmap* mask, const TRect* clip,
          int32_t top, int32_t left, Bitmap& dest, const BlendJob& job) {
  try {
    FitDestination(v, dest);
    // A viewport that fitting left without pixels has nothing to walk.
    if (!dest.HasPixels()) return;
    // The readable source is the overlap of image and mask. For example, a 100 x 80 image with a
    // 90 x 90 mask is read only over 90 x 80.
    int32_t limitW = image.Width(), limitH = image.Height();
    if (mask) {
      limitW = std::min(limitW, mask->Width());
      limitH = std::min(limitH, mask->Height());
    }
    // One plan per thread is reused between walks, so threads painting bands at once never share
    // it.
    thread_local WalkPlan plan;
    PlanWalk(v, image.Width(), image.Height(), left, top, clip, dest.Width(), dest.Height(), limitW,
             limitH, plan);
    RunBlend(plan, image, mask, dest, job);
  } catch (const ArithmeticError&) {
  }
}

}  // namespace

void MakeIdentityView(TViewRec& v, int32_t width, int32_t height) {
  v = TViewRec{};
  v.WorldRect = {0, 0, width, height};
  // Width and height are clamped to 1, so a 0 x 0 bitmap gets a 1 x 1 viewport. A width of 101
  // gives ViewCenterX 50, and the canvas centre is set equal so the mapping has no offset.
  v.ViewWidth = std::max(width, 1);
  v.ViewHeight = std::max(height, 1);
  v.ViewCenterX = v.ViewWidth / 2;
  v.ViewCenterY = v.ViewHeight / 2;
  v.CenterX = v.ViewCenterX;
  v.CenterY = v.ViewCenterY;
  v.Scale = 1.0;
  // VisibleRect holds inclusive corners (0..ViewWidth - 1), while WorldRect holds width and height
  // as Right and Bottom.
  v.VisibleRect = {0, 0, v.ViewWidth - 1, v.ViewHeight - 1};
  v.WindowRect = v.VisibleRect;
  v.VisibleWidth = v.ViewWidth;
  v.VisibleHeight = v.ViewHeight;
}

void TRasPainter::LoadSettings(SettingsStore& store) {
  FPenColor = static_cast<TColor>(store.ReadInteger("TRasPainter", "FPenColor", clWhite));
  FBackgroundColor = static_cast<TColor>(store.ReadInteger("TRasPainter", "FBackgroundColor", 0));
}

void TRasPainter::SaveSettings(SettingsStore& store) {
  store.WriteInteger("TRasPainter", "FPenColor", FPenColor);
  store.WriteInteger("TRasPainter", "FBackgroundColor", FBackgroundColor);
  store.WriteInteger("TRasPainter", "FPenWidth", FPenWidth);
}

void TRasPainter::PaintRasImage(const TViewRec& view, const TRasImage& layer, bool useMask,
                                bool useAlpha, const TRect* clip, Bitmap& dest) const {
  // Opacity stays empty unless useAlpha is set. An empty opacity selects the copy form without a
  // mask and the half blend with one.
  std::optional<uint8_t> opacity;
  if (useAlpha) opacity = layer.Alpha;
  PaintBitmap_AlphaBlend(view, layer.Image.get(), clip, layer.Top, layer.Left, opacity,
                         layer.TransparentColor, useMask ? layer.Mask.get() : nullptr, dest);
}

void TRasPainter::PaintBitmap_AlphaBlend(const TViewRec& view, const Bitmap* image,
                                         const TRect* clip, int32_t top, int32_t left,
                                         std::optional<uint8_t> opacity, TColor transparent,
                                         const Bitmap* mask, Bitmap& dest) const {
  // An empty image or destination returns without a diagnostic. Only a non-24-bit destination is
  // reported.
  if (IsEmptyBitmap(image) || !dest.HasPixels()) return;
  if (!Is24(dest)) {
    Refuse("PaintBitmap_AlphaBlend");
    return;
  }
  // A copy in the destination's format, never the source converted and put
  // back: another thread may be reading it.
  thread_local Bitmap scratch;
  // The source is either the image itself or a 24-bit copy held in scratch. The address test at
  // the end tells which.
  const Bitmap& source = As24Bit(*image, scratch);
  // No mask and no opacity gives a copy. No mask with opacity gives a uniform blend. With a mask,
  // the mask form receives the opacity as it is.
  if (IsEmptyBitmap(mask)) {
    if (!opacity)
      PaintBitmap_Transparent_AlphaBlend(view, source, clip, top, left, transparent, dest);
    else
      PaintBitmap_Transparent_AlphaBlend(view, source, clip, top, left, *opacity, transparent,
                                         dest);
  } else {
    PaintBitmap_Transparent_AlphaBlend(view, source, clip, top, left, opacity, transparent, *mask,
                                       dest);
  }
  // The converted pixels are freed after use, so the per-thread copy holds no memory between
  // paints.
  if (&source == &scratch) scratch.Release();
}

void TRasPainter::PaintBitmap_Transparent_AlphaBlend(const TViewRec& view, const Bitmap& image,
                                                     const TRect* clip, int32_t top, int32_t left,
                                                     TColor transparent, Bitmap& dest) const {
  if (!image.HasPixels() || !dest.HasPixels()) return;
  if (!Is24(image) || !Is24(dest)) {
    Refuse("PaintBitmap_Transparent_AlphaBlend");
    return;
  }
  // A copy at full value, in which the transparent colour is still passed to the job.
  Walk(view, image, nullptr, clip, top, left, dest, {BlendForm::Copy, 255, transparent});
}

void TRasPainter::PaintBitmap_Transparent_AlphaBlend(const TViewRec& view, const Bitmap& image,
                                                     const TRect* clip, int32_t top, int32_t left,
                                                     uint8_t opacity, TColor transparent,
                                                     Bitmap& dest) const {
  if (!image.HasPixels() || !dest.HasPixels()) return;
  if (!Is24(image) || !Is24(dest)) {
    Refuse("PaintBitmap_Transparent_AlphaBlend");
    return;
  }
  Walk(view, image, nullptr, clip, top, left, dest, {BlendForm::Uniform, opacity, transparent});
}

void TRasPainter::PaintBitmap_Transparent_AlphaBlend(const TViewRec& view, const Bitmap& image,
                                                     const TRect* clip, int32_t top, int32_t left,
                                                     std::optional<uint8_t> opacity,
                                                     TColor transparent, const Bitmap& mask,
                                                     Bitmap& dest) const {
  // Here an empty mask paints nothing instead of falling back to a maskless form.
  if (!image.HasPixels() || !dest.HasPixels() || !mask.HasPixels()) return;
  if (!Is24(image) || !Is24(dest)) {
    Refuse("PaintBitmap_Transparent_AlphaBlend");
    return;
  }
  // This scratch is separate from the one in PaintBitmap_AlphaBlend, so converting the mask here
  // cannot overwrite a converted image that the caller still holds.
  thread_local Bitmap scratch;
  const Bitmap& mask24 = As24Bit(mask, scratch);
  // With opacity, the mask blend carries that value. Without it, the MaskHalf form is used and the
  // job's opacity field is 0.
  const BlendJob job = opacity ? BlendJob{BlendForm::Mask, *opacity, transparent}
                               : BlendJob{BlendForm::MaskHalf, 0, transparent};
  Walk(view, image, &mask24, clip, top, left, dest, job);
  if (&mask24 == &scratch) scratch.Release();
}

void TRasPainter::PaintBitmap_AlphaBitmap(const TViewRec& view, const Bitmap& image,
                                          const TRect* clip, int32_t top, int32_t left,
                                          const Bitmap& mask, Bitmap& dest) const {
  if (!image.HasPixels() || !dest.HasPixels()) return;
  if (!Is24(image) || !Is24(mask) || !Is24(dest)) {
    Refuse("PaintBitmap_AlphaBitmap");
    return;
  }
  if (!mask.HasPixels()) return;
  // Multiplies the image by the mask at full value, with clNone as the transparent colour.
  Walk(view, image, &mask, clip, top, left, dest, {BlendForm::Multiply, 255, clNone});
}

void TRasPainter::PaintBitmap(const TViewRec& view, Bitmap& source, int32_t top, int32_t left,
                              Bitmap& dest) {
  if (!source.HasPixels() || !dest.HasPixels()) return;
  // Every per-format copy below returns without painting unless both bitmaps have its format. For
  // this scope, the source is held in the destination's format.
  ScopedPixelFormat sameFormat(source, dest.GetPixelFormat());
  switch (dest.GetPixelFormat()) {
    case PixelFormat::Bit8:
      PaintBitmap_8bit(view, source, top, left, dest);
      break;
    case PixelFormat::Bit16:
      PaintBitmap_16bit(view, source, top, left, dest);
      break;
    case PixelFormat::Bit24:
      PaintBitmap_24bit(view, source, top, left, dest);
      break;
    // Any other destination format puts both bitmaps in 8 bits for this scope and copies through
    // the 8-bit path.
    default: {
      ScopedPixelFormat src8(source, PixelFormat::Bit8);
      ScopedPixelFormat dst8(dest, PixelFormat::Bit8);
      PaintBitmap_8bit(view, source, top, left, dest);
      break;
    }
  }
}

namespace {

// Like Walk, but without a clip or a mask: the source's own size bounds the read, and each pixel
// copies bpp bytes.
void CopyWalk(const TViewRec& v, const Bitmap& source, int32_t top, int32_t left, Bitmap& dest,
              int bpp) {
  try {
    FitDestination(v, dest);
    if (!dest.HasPixels()) return;
    thread_local WalkPlan plan;
    PlanWalk(v, source.Width(), source.Height(), left, top, nullptr, dest.Width(), dest.Height(),
             source.Width(), source.Height(), plan);
    RunCopyBytes(plan, source, dest, bpp);
  } catch (const ArithmeticError&) {
  }
}

}  // namespace

void TRasPainter::PaintBitmap_24bit(const TViewRec& view, Bitmap& source, int32_t top, int32_t left,
                                    Bitmap& dest) {
  if (!source.HasPixels() || !dest.HasPixels()) return;
  if (!Is24(source) || !Is24(dest)) {
    Refuse("PaintBitmap_24bit");
    return;
  }
  CopyWalk(view, source, top, left, dest, 3);
}

void TRasPainter::PaintBitmap_16bit(const TViewRec& view, Bitmap& source, int32_t top, int32_t left,
                                    Bitmap& dest) {
  if (!source.HasPixels() || !dest.HasPixels()) return;
  // A mismatched format here returns without a diagnostic, unlike the 24-bit path.
  if (source.GetPixelFormat() != PixelFormat::Bit16 || dest.GetPixelFormat() != PixelFormat::Bit16)
    return;
  CopyWalk(view, source, top, left, dest, 2);
}

void TRasPainter::PaintBitmap_8bit(const TViewRec& view, Bitmap& source, int32_t top, int32_t left,
                                   Bitmap& dest) {
  if (!source.HasPixels() || !dest.HasPixels()) return;
  if (source.GetPixelFormat() != PixelFormat::Bit8 || dest.GetPixelFormat() != PixelFormat::Bit8)
    return;
  CopyWalk(view, source, top, left, dest, 1);
}

bool TRasPainter::PaintBitmap_Brush(const TRasImage& brush, TPoint point, const TRect* clip,
                                    Bitmap& dest) {
  if (IsEmptyBitmap(brush.Image.get()) || !dest.HasPixels()) return false;
  if (!Is24(*brush.Image) || !Is24(dest)) {
    Refuse("PaintBitmap_Brush");
    return false;
  }
  // The stamp lands 1:1 on the destination whatever its size.
  TViewRec view;
  // The view covers the destination 1:1, so the stamp position is in destination pixels.
  MakeIdentityView(view, dest.Width(), dest.Height());
  // The stamp is centred by the mask's size, not the image's. Without a mask the offsets are 0 and
  // the point becomes the top-left corner. For example, a 31 x 21 mask at point (100, 50) gives
  // left 85 and top 40.
  const int32_t mw = brush.Mask ? brush.Mask->Width() : 0;
  const int32_t mh = brush.Mask ? brush.Mask->Height() : 0;
  try {
    // On overflow, CheckedSub throws. The catch below then skips the paint.
    const int32_t left = CheckedSub(point.X, mw / 2);
    const int32_t top = CheckedSub(point.Y, mh / 2);
    // The brush's own transparent colour applies, as it does for a layer.
    PaintBitmap_AlphaBlend(view, brush.Image.get(), clip, top, left, brush.Alpha,
                           brush.TransparentColor, brush.Mask.get(), dest);
  } catch (const ArithmeticError&) {
  }
  // Returns true for any stamp that passed the checks above.
  return true;
}

namespace {

// Steps 1-6 of the fit-in: returns false when nothing is to be painted.
bool SetUpFitIn(TViewRec& view, const Bitmap& image, const TRect& r, const Bitmap& dest,
                int32_t& px, int32_t& py) {
  // The view is reset first, so a call that paints nothing still leaves the view in its initial
  // state.
  VC().InitView(view);
  if (!image.HasPixels() || !dest.HasPixels()) return false;
  const int32_t w = image.Width(), h = image.Height();
  // First window: the image's inclusive canvas extent 0..w - 1 is fitted to a viewport the size of
  // the rect's absolute width and height.
  VC().SetViewWindow(view, 0, 0, w - 1, h - 1, CheckedAbs(CheckedSub(r.Right, r.Left)),
                     CheckedAbs(CheckedSub(r.Bottom, r.Top)));
  // The viewport centre is the rect's centre. For example, rect (10, 20, 110, 70) gives (60, 45).
  view.ViewCenterX = CheckedAdd(r.Left, r.Right) / 2;
  view.ViewCenterY = CheckedAdd(r.Top, r.Bottom) / 2;
  // The canvas point under the rect's top-left corner becomes the image's paint position. The
  // canvas centre is then placed half the image size beyond that point.
  const TPoint p = VC().ViewToCanvas(view, r.Left, r.Top);
  px = p.X;
  py = p.Y;
  view.CenterX = CheckedAdd(px, w / 2);
  view.CenterY = CheckedAdd(py, h / 2);
  // Second window: the canvas area that the whole destination shows, so that the walk maps every
  // destination pixel through this view.
  const TRect W = VC().ViewRectToCanvas(view, 0, 0, dest.Width() - 1, dest.Height() - 1);
  VC().SetViewWindow(view, W.Left, W.Top, W.Right, W.Bottom, dest.Width(), dest.Height());
  return true;
}

}  // namespace

void TRasPainter::PaintBitmap_FitIn(TViewRec& view, Bitmap& image, TColor transparent,
                                    const TRect& rect, Bitmap& dest) {
  VC().InitView(view);
  if (!image.HasPixels() || !dest.HasPixels()) return;
  if (!Is24(image) || !Is24(dest)) {
    Refuse("PaintBitmap_FitIn");
    return;
  }
  try {
    int32_t px, py;
    if (!SetUpFitIn(view, image, rect, dest, px, py)) return;
    // Paints at the position found by the setup, with no clip.
    Walk(view, image, nullptr, nullptr, py, px, dest, {BlendForm::Copy, 255, transparent});
  } catch (const ArithmeticError&) {
  }
}

bool TRasPainter::GetFitInRect(TViewRec& view, Bitmap& image, TRect& result, const TRect& rect,
                               Bitmap& dest) {
  VC().InitView(view);
  if (!image.HasPixels() || !dest.HasPixels()) return false;
  if (!Is24(image) || !Is24(dest)) {
    Refuse("GetFitInRect");
    return false;
  }
  try {
    int32_t px, py;
    if (!SetUpFitIn(view, image, rect, dest, px, py)) return false;
    int32_t x0, y0, x1, y1;
    // Uses the same view, position and destination size as PaintBitmap_FitIn, so the result
    // matches the pixels it would walk.
    PlanExtent(view, image.Width(), image.Height(), px, py, nullptr, dest.Width(), dest.Height(),
               x0, y0, x1, y1);
    result = {x0, y0, x1, y1};
    return true;
  } catch (const ArithmeticError&) {
    // On an arithmetic error, returns false and leaves result unchanged.
    return false;
  }
}

void TRasPainter::BmpResize(Bitmap& source, Bitmap& dest) {
  if (!Is24(dest)) {
    Refuse("BmpResize");
    return;
  }
  if (!source.HasPixels() || !dest.HasPixels()) return;
  TViewRec view;
  // Fits the source into the destination's inclusive corners, with clNone as the transparent
  // colour.
  PaintBitmap_FitIn(view, source, clNone, {0, 0, dest.Width() - 1, dest.Height() - 1}, dest);
}

void TRasPainter::BmpResizeKeepRatio(Bitmap& bmp, int32_t width, int32_t height) {
  if (!bmp.HasPixels()) return;
  // The copy is needed because bmp is both source and target, and SetSize comes next.
  Bitmap copy(bmp);
  bmp.SetSize(width, height);
  // Filling first lets the background show wherever the fitted image does not reach, such as the
  // margins when aspect ratios differ.
  FillBackground(bmp);
  BmpResize(copy, bmp);
}

void TRasPainter::FillBackground(Bitmap& bmp) {
  if (!bmp.HasPixels()) return;
  FillRect(bmp, {0, 0, bmp.Width(), bmp.Height()}, FBackgroundColor);
}

void TRasPainter::FillColor(Bitmap& bmp, TColor colour) {
  // The background colour is swapped only for this fill and then restored.
  const TColor saved = FBackgroundColor;
  FBackgroundColor = colour;
  FillBackground(bmp);
  FBackgroundColor = saved;
}

void TRasPainter::FillCanvas(Bitmap& canvas, int32_t width, int32_t height, TColor colour) {
  FillRect(canvas, {0, 0, width, height}, colour);
}

void TRasPainter::DrawRectangle(Bitmap& canvas, const TRect& r, PenMode mode, bool filled,
                                TColor colour) {
  // The pen width is at least 1. The fill is inset by the pen width so the frame drawn after it
  // stays whole. For example, r = (0, 0, 20, 10) with pw = 2 fills (2, 2, 18, 8).
  const int pw = std::max(FPenWidth, 1);
  if (filled)
    FillRect(canvas, {r.Left + pw, r.Top + pw, r.Right - pw, r.Bottom - pw}, colour, mode);
  FrameRect(canvas, r, colour, mode, pw);
}

void TRasPainter::DrawEllipse(Bitmap& canvas, const TRect& r, PenMode mode, bool filled,
                              TColor colour) {
  const int pw = std::max(FPenWidth, 1);
  if (filled)
    FillEllipse(canvas, {r.Left + pw, r.Top + pw, r.Right - pw, r.Bottom - pw}, colour, mode);
  FrameEllipse(canvas, r, colour, mode, pw);
}

void TRasPainter::DrawCross(Bitmap& canvas, const TRect& r, PenMode mode, TColor colour) {
  DrawLine(canvas, {r.Left, r.Top}, {r.Right, r.Bottom}, colour, mode, FPenWidth);
  DrawLine(canvas, {r.Left, r.Bottom}, {r.Right, r.Top}, colour, mode, FPenWidth);
}

void TRasPainter::DrawCheckBox(Bitmap& canvas, const TRect& r, bool checked, TColor colour) {
  FillRect(canvas, r, colour);
  // The ink flips the low 24 bits of the fill colour, so 0x00FF00 becomes 0xFF00FF and the frame
  // and tick stand out from the fill.
  const TColor ink = colour ^ 0xFFFFFF;
  FrameRect(canvas, r, ink, PenMode::Copy, FPenWidth);
  if (checked) {
    // The tick runs from a point 6 inside the top-left corner, down to the bottom centre, and up
    // to a point 3 inside the top-right corner.
    const TPoint a{r.Left + 6, r.Top + 6};
    const TPoint b{(r.Left + r.Right) / 2, r.Bottom - 3};
    const TPoint c{r.Right - 3, r.Top + 3};
    DrawLine(canvas, a, b, ink, PenMode::Copy, FPenWidth);
    DrawLine(canvas, b, c, ink, PenMode::Copy, FPenWidth);
  }
}

void TRasPainter::DrawCornerMarks(Bitmap& canvas, TRect r, uint8_t corners, bool outward,
                                  PenMode mode, TColor colour) {
  // Each leg is at most 25 long and at most half of each side. For example, a 100 x 30 rect gives
  // s = 15.
  const int32_t s = std::min({25, std::abs(r.Bottom - r.Top) / 2, std::abs(r.Right - r.Left) / 2});
  // Right and Bottom are treated as exclusive, so the marks sit on the last pixels inside.
  r.Right -= 1;
  r.Bottom -= 1;
  // With o = 1, each leg runs along the edges towards the rectangle's interior. For example, the
  // bottom-left legs point right and up. With o = -1, both directions flip.
  const int32_t o = outward ? -1 : 1;  // leg direction relative to the rectangle
  const TColor pen = colour ^ 0xFFFFFF;
  const auto mark = [&](TPoint c, int32_t dx, int32_t dy) {
    const TPoint pts[3] = {c, {c.X + dx * s, c.Y}, {c.X, c.Y + dy * s}};
    // Each mark is a right triangle with legs of length s, filled with the colour and outlined
    // with the inverted pen.
    FillPolygon(canvas, pts, colour, pen, mode);
  };
  if (corners & 1) mark({r.Left, r.Bottom}, o, -o);
  if (corners & 2) mark({r.Right, r.Bottom}, -o, -o);
  if (corners & 4) mark({r.Right, r.Top}, -o, o);
  if (corners & 8) mark({r.Left, r.Top}, o, o);
}

}  // namespace tv
