/*
 * Keeps its own copy of the chosen brush as the source and builds the stamped brush from it when
 * asked. SetSource and Choose replace that copy. Build scales the copy's picture to the requested
 * width and gives it a footprint. Recolour refills the built picture when the foreground changes.
 * Brush shows a new source only after Build runs again, and Empty looks at the built brush, not
 * the source. ChooseStartBrush picks a brush from a library and leaves these settings alone.
 */
#include "app/tools/brush_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/processor.h"
#include "engine/transformer.h"
#include "model/document/brush_library.h"
#include "model/document/ras_image_manager.h"

namespace tv::app {

namespace {

void Grey(Bitmap& source, Bitmap& dest) {
  TRasProcessor processor;
  dest.SetSize(source.Width(), source.Height());
  processor.GrayScale(&source, &dest, false);
}

}  // namespace

TBrushSettings::TBrushSettings()
    : source_(std::make_unique<TRasImage>()), brush_(std::make_unique<TRasImage>()) {}

TBrushSettings::~TBrushSettings() = default;

bool TBrushSettings::Empty() const { return !brush_->Image || !brush_->Image->HasPixels(); }

void TBrushSettings::SetSource(const TRasImage& brush) {
  auto copy = std::make_unique<TRasImage>();
  copy->Name = brush.Name;
  copy->Width = brush.Width;
  copy->Height = brush.Height;
  // The bitmaps are copied into new objects owned by the source. A mask without pixels is dropped,
  // so Build falls back to the grey picture.
  if (brush.Image) copy->Image = std::make_unique<Bitmap>(*brush.Image);
  if (brush.Mask && brush.Mask->HasPixels()) copy->Mask = std::make_unique<Bitmap>(*brush.Mask);
  source_ = std::move(copy);
}

void TBrushSettings::Choose(const TRasImage& brush) {
  SetSource(brush);
  chosen_ = true;
}

void TBrushSettings::Build(int32_t size, uint8_t strength, TColor fore) {
  const TRasImage& s = *source_;
  // An empty source leaves the previously built Brush as it was.
  if (!s.Image || !s.Image->HasPixels()) return;
  Bitmap a(*s.Image);
  a.SetPixelFormat(PixelFormat::Bit24);
  Bitmap m;
  if (s.Mask && s.Mask->HasPixels()) {
    m = *s.Mask;
    m.SetPixelFormat(PixelFormat::Bit24);
  } else {
    Grey(a, m);
  }
  TRasImage& b = *brush_;
  b.Name = s.Name;
  b.TransparentColor = clNone;
  b.Alpha = strength;
  TRasTransformer transformer;
  b.Image = std::make_unique<Bitmap>();
  // The factor scales the width to size. For example, size 32 over a 64-pixel-wide source gives
  // 0.5. A size of zero or less counts as 1 pixel.
  const double factor = static_cast<double>(std::max(size, 1)) / a.Width();
  transformer.ScaleTo(&a, b.Image.get(), factor);
  b.Mask = std::make_unique<Bitmap>();
  if (MonoColor) {
    // The grey footprint is taken from the scaled picture before FillBitmap overwrites it, so
    // these two steps must stay in this order.
    Grey(*b.Image, *b.Mask);
    TRasProcessor().FillBitmap(b.Image.get(), fore);
  } else {
    // The mask gets the scaled picture's exact size, so the footprint and the picture line up
    // pixel for pixel.
    b.Mask->SetSize(b.Image->Width(), b.Image->Height());
    transformer.StretchBitmap(&m, b.Mask.get());
  }
  b.Width = b.Image->Width();
  b.Height = b.Image->Height();
}

bool TBrushSettings::Recolour(TColor c) {
  if (Empty()) return false;
  const uint8_t* p = brush_->Image->ScanLine(0);
  // The first row's bytes are read as blue, green, red, with red going into the low byte. For
  // example, bytes 10, 20, 30 give 0x0A141E.
  const TColor at00 = static_cast<TColor>(p[2]) | (static_cast<TColor>(p[1]) << 8) |
                      (static_cast<TColor>(p[0]) << 16);
  if (at00 == c) return false;
  // Outside MonoColor nothing is refilled, but a differing colour at (0, 0) still returns true.
  if (MonoColor) TRasProcessor().FillBitmap(brush_->Image.get(), c);
  return true;
}

std::unique_ptr<TRasImage> TBrushSettings::BuiltInBrush() {
  auto b = std::make_unique<TRasImage>();
  b->Name = kBuiltInBrushName;
  b->Image = std::make_unique<Bitmap>(MakeBuiltInBrush());
  b->Width = b->Image->Width();
  b->Height = b->Image->Height();
  return b;
}

const TRasImage* ChooseStartBrush(const TRasImageList& library) {
  for (const auto& b : library)
    if (b && b->Name == "Circle01" && b->Image && b->Image->HasPixels()) return b.get();
  // This is the fallback after Circle01: the first brush with pixels, or nullptr when no brush has
  // any.
  for (const auto& b : library)
    if (b && b->Image && b->Image->HasPixels()) return b.get();
  return nullptr;
}

}  // namespace tv::app
