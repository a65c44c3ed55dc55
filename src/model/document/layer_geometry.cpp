#include "model/document/layer_geometry.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "engine/painter.h"
#include "engine/polygon_math.h"
#include "engine/raster.h"
#include "engine/transformer.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

constexpr TColor kMagenta = 0xFF00FF;

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

struct Extent {
  int64_t Width = 0;
  int64_t Height = 0;
};

// The size RotateBitmap gives a w x h picture (the union of the unturned and
// the turned rectangle), before the engine cuts it at its widest bitmap.
Extent TurnedExtent(int32_t w, int32_t h, int32_t angle) {
  if (angle == 0 || angle == 360 || w > kMaxPixelWidth) return {w, h};
  std::array<TPoint, 4> corners;
  TRect b;
  TRasTransformer::RotateRect({w / 2, h / 2}, -angle, TRect{0, 0, w, h}, corners, b);
  return {int64_t{b.Right} - b.Left + 1, int64_t{b.Bottom} - b.Top + 1};
}

// What the trim keeps of a turned picture: bw x bh about its centre, cut at
// its right and bottom edges (as CropBitmap cuts).
Extent TrimmedExtent(Extent turned, int32_t bw, int32_t bh) {
  const int64_t x = std::max<int64_t>((turned.Width - bw) / 2, 0);
  const int64_t y = std::max<int64_t>((turned.Height - bh) / 2, 0);
  return {x + bw > turned.Width ? turned.Width - x : bw,
          y + bh > turned.Height ? turned.Height - y : bh};
}

// The source turned into a new bitmap and trimmed; the layer's own bitmap is
// only read, so a failure on the way leaves it as it was.
Bitmap TurnAndTrim(TRasTransformer& t, Bitmap& source, int32_t angle, int32_t bw, int32_t bh) {
  Bitmap out;
  // Angle 0 copies the source; a refused turn keeps the picture as it is.
  if (!t.RotateBitmap(&source, &out, angle) && IsEmptyBitmap(out)) out.Assign(source);
  t.CropBitmap(&out, std::max((out.Width() - bw) / 2, 0), std::max((out.Height() - bh) / 2, 0), bw,
               bh);
  return out;
}

Bitmap Stretched(TRasTransformer& t, Bitmap& source, int32_t width, int32_t height) {
  Bitmap out;
  out.SetPixelFormat(source.GetPixelFormat());
  t.ResizeTo(&source, &out, width, height);
  return out;
}

}  // namespace

LayerGeometryResult TranslateLayer(TRasImage& layer, int32_t dx, int32_t dy) {
  if (IsEmptyBitmap(layer.Image.get())) return {};
  const int64_t left = int64_t{layer.Left} + dx, top = int64_t{layer.Top} + dy;
  if (!FitsInt32(left) || !FitsInt32(top))
    return {false, "the layer would leave the range of canvas coordinates"};
  layer.Left = static_cast<int32_t>(left);
  layer.Top = static_cast<int32_t>(top);
  return {dx != 0 || dy != 0, {}};
}

LayerGeometryResult RotateLayer(TRasImage& layer, int32_t angle) {
  if (IsEmptyBitmap(layer.Image.get())) return {};
  const TColor fill = layer.TransparentColor == clNone ? kMagenta : layer.TransparentColor;
  const auto turned = static_cast<int16_t>((layer.Angle + angle) % 360);
  // The stored rectangle turned by the accumulated angle; its bounding box is
  // what is kept of the grown bitmap. Corners are pixel centres, so the box
  // holds (max - min + 1) pixels.
  std::vector<TPoint> corners{
      {0, 0}, {layer.Width - 1, 0}, {layer.Width - 1, layer.Height - 1}, {0, layer.Height - 1}};
  TPolygonOperate::RotatePolygon(corners, layer.Width / 2, layer.Height / 2,
                                 static_cast<int16_t>(-turned));
  int32_t l = 0, t = 0, r = 0, b = 0;
  TPolygonOperate::PolygonBounds(corners, l, t, r, b);
  const int32_t bw = r - l + 1, bh = b - t + 1;

  // The uncovered corners are marked transparent in the mask (black), so
  // they stay hidden whatever the transparent colour becomes and whatever is
  // painted over them; a layer without a mask gets a fully opaque one. The
  // picture's corners still take the transparent colour, as before.
  const bool uncovers = angle % 90 != 0;
  Bitmap* mask = LayerHasMask(layer) ? layer.Mask.get() : nullptr;
  for (const Bitmap* bmp :
       {static_cast<const Bitmap*>(layer.Image.get()), static_cast<const Bitmap*>(mask)}) {
    if (!bmp) continue;
    const Extent e = TrimmedExtent(TurnedExtent(bmp->Width(), bmp->Height(), angle), bw, bh);
    if (std::string why = CheckImageSize(e.Width, e.Height); !why.empty()) return {false, why};
  }

  TRasTransformer transformer;
  transformer.RotateBackColor = fill;
  Bitmap image = TurnAndTrim(transformer, *layer.Image, angle, bw, bh);
  Bitmap opaque;
  if (!mask && uncovers) {
    opaque.SetPixelFormat(PixelFormat::Bit24);
    opaque.SetSize(layer.Image->Width(), layer.Image->Height());
    FillBitmapColor(opaque, clWhite);
  }
  Bitmap* maskSource = mask ? mask : uncovers ? &opaque : nullptr;
  Bitmap newMask;
  if (maskSource) {
    TRasTransformer maskTurn;
    maskTurn.RotateBackColor = clBlack;
    newMask = TurnAndTrim(maskTurn, *maskSource, angle, bw, bh);
  }
  layer.Image->Swap(image);
  if (maskSource) {
    if (!layer.Mask) layer.Mask = std::make_unique<Bitmap>();
    layer.Mask->Swap(newMask);
  }
  layer.TransparentColor = fill;
  layer.Angle = turned;
  return {true, {}};
}

TRect CropArea(const TRasImage& layer, const TRect& canvasRect) {
  if (IsEmptyBitmap(layer.Image.get())) return {};
  const int64_t right = int64_t{layer.Left} + layer.Image->Width();
  const int64_t bottom = int64_t{layer.Top} + layer.Image->Height();
  const TRect k{std::max(canvasRect.Left, layer.Left), std::max(canvasRect.Top, layer.Top),
                static_cast<int32_t>(std::min<int64_t>(canvasRect.Right, right)),
                static_cast<int32_t>(std::min<int64_t>(canvasRect.Bottom, bottom))};
  if (k.Right <= k.Left || k.Bottom <= k.Top) return {};
  return k;
}

LayerGeometryResult CropLayer(TRasImage& layer, const TRect& canvasRect) {
  const TRect k = CropArea(layer, canvasRect);
  if (k.Right <= k.Left || k.Bottom <= k.Top) return {};
  const int32_t x = k.Left - layer.Left, y = k.Top - layer.Top;
  const int32_t w = k.Right - k.Left, h = k.Bottom - k.Top;
  TRasTransformer transformer;
  // Cut in place: a cut only allocates the smaller picture, and a second
  // copy of a big layer would cost more memory than the cut itself.
  if (!transformer.CropBitmap(layer.Image.get(), x, y, w, h))
    return {false, "there is not enough memory to crop the layer"};
  if (LayerHasMask(layer)) transformer.CropBitmap(layer.Mask.get(), x, y, w, h);
  layer.Left += x;
  layer.Top += y;
  layer.Width = layer.Image->Width();
  layer.Height = layer.Image->Height();
  return {true, {}};
}

LayerGeometryResult ResizeLayer(TRasImage& layer, int32_t width, int32_t height, ResizeFit fit,
                                TRasPainter& painter) {
  if (IsEmptyBitmap(layer.Image.get())) return {};
  if (std::string why = CheckImageSize(width, height); !why.empty()) return {false, why};
  Bitmap* mask = LayerHasMask(layer) ? layer.Mask.get() : nullptr;
  if (fit == ResizeFit::KeepRatio) {
    painter.BmpResizeKeepRatio(*layer.Image, width, height);
    if (mask) painter.BmpResizeKeepRatio(*mask, width, height);
  } else {
    // Into new bitmaps: running out of memory for the mask leaves the image too.
    TRasTransformer transformer;
    Bitmap image = Stretched(transformer, *layer.Image, width, height);
    Bitmap newMask;
    if (mask) newMask = Stretched(transformer, *mask, width, height);
    layer.Image->Swap(image);
    if (mask) mask->Swap(newMask);
  }
  layer.Width = layer.Image->Width();
  layer.Height = layer.Image->Height();
  return {true, {}};
}

LayerGeometryResult SetCanvasArea(TRasImageList& list, TPoint origin, int32_t width, int32_t height,
                                  CanvasSize& canvas) {
  // The work canvas becomes the exported picture: it obeys the picture limits.
  if (std::string why = CheckImageSize(width, height); !why.empty()) return {false, why};
  for (const auto& layer : list) {
    if (!layer) continue;
    if (!FitsInt32(int64_t{layer->Left} - origin.X) || !FitsInt32(int64_t{layer->Top} - origin.Y))
      return {false, "a layer would leave the range of canvas coordinates"};
  }
  canvas = {width, height};
  for (const auto& layer : list) {
    if (!layer) continue;
    layer->Left -= origin.X;
    layer->Top -= origin.Y;
  }
  return {true, {}};
}

}  // namespace tv
