// Reduced copies of layer bitmaps for the screen: halves, quarters, ... of
// each picture, made when a zoomed-out view first asks for them, so that a
// view showing a 4000-pixel row in 1200 viewport pixels reads a 1000-pixel
// row instead of the whole one. Each bitmap keeps only the level the screen
// asked for last: a zoom step that changes the level makes the new one
// (from the kept one when it is deeper) and lets the old one go.
//
// They are for the screen only. Exports, prints and flattened pictures
// always read the full-resolution bitmaps; a view at 1:1 or closer does too.
//
// A level's pixel is the rounded mean of the 2 x 2 pixels under it (the
// last row and column of an odd size repeat). A layer with a transparent
// colour takes the top-left pixel instead, so that a pixel of exactly that
// colour stays that colour and the key still leaves it out.
//
// Entries are found by the bitmap's address, its pixel buffer and its size;
// the owner drops them when the document says a layer's pixels changed, and
// a stroke updates the part it painted.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/bitmap.h"
#include "engine/geometry.h"

namespace tv {

enum class ReduceRule : uint8_t { Mean, TopLeft };

// One level down: dst (already (w + 1) / 2 x (h + 1) / 2, 24-bit) gets the
// reduction of src over its rows [y0, y1) and columns [x0, x1).
void ReduceLevelPart(const Bitmap& src, Bitmap& dst, ReduceRule rule, int32_t x0, int32_t y0,
                     int32_t x1, int32_t y1);
// The scalar reference of one level pixel (what the tests hold the fast
// loop to).
void ReducePixelReference(const Bitmap& src, ReduceRule rule, int32_t x, int32_t y, uint8_t out[3]);

// The level a view of `scale` canvas pixels per viewport pixel samples:
// the one nearest the zoom (2^level within a factor sqrt(2) of scale), 0
// below a scale of sqrt(2).
int LevelForScale(double scale);

class ReducedLevels {
 public:
  // The reduction of `source` by 2^level (level >= 1), made now if it is not
  // kept yet; nullptr for a bitmap that is not 24-bit or too small to
  // reduce. The pointer holds until another level of the same bitmap is
  // asked for.
  const Bitmap* Level(const Bitmap& source, int level, ReduceRule rule);
  // The source's pixels in rect (its own coordinates, right and bottom
  // excluded) changed: the kept level is made again there.
  void Update(const Bitmap& source, TRect rect);
  // Forget the levels of one bitmap, or of all.
  void Drop(const Bitmap* source);
  void DropAll() { entries_.clear(); }
  // Keeps only the entries whose bitmap is one of `alive`.
  void KeepOnly(const std::vector<const Bitmap*>& alive);
  // Bytes held by the levels.
  size_t Bytes() const;
  // How many levels were made (tests: a kept level is not made again).
  uint64_t Made() const { return made_; }

 private:
  struct Entry {
    const Bitmap* source;
    const uint8_t* data;
    int32_t width, height;
    ReduceRule rule;
    int level;                     // of `kept`
    std::unique_ptr<Bitmap> kept;  // the level the screen asked for last
  };
  Entry* Find(const Bitmap& source, ReduceRule rule);
  std::vector<Entry> entries_;
  uint64_t made_ = 0;
};

}  // namespace tv
