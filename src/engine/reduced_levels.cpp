#include "engine/reduced_levels.h"

#include <algorithm>
#include <cstring>

#include "engine/parallel.h"

namespace tv {

namespace {

bool Reducible(const Bitmap& b) {
  return b.GetPixelFormat() == PixelFormat::Bit24 && b.Width() >= 2 && b.Height() >= 2;
}

}  // namespace

void ReducePixelReference(const Bitmap& src, ReduceRule rule, int32_t x, int32_t y,
                          uint8_t out[3]) {
  const int32_t x0 = 2 * x, y0 = 2 * y;
  const int32_t x1 = std::min(x0 + 1, src.Width() - 1), y1 = std::min(y0 + 1, src.Height() - 1);
  for (int c = 0; c < 3; ++c) {
    if (rule == ReduceRule::TopLeft) {
      out[c] = src.ScanLine(y0)[3 * x0 + c];
      continue;
    }
    const int sum = src.ScanLine(y0)[3 * x0 + c] + src.ScanLine(y0)[3 * x1 + c] +
                    src.ScanLine(y1)[3 * x0 + c] + src.ScanLine(y1)[3 * x1 + c];
    out[c] = static_cast<uint8_t>((sum + 2) / 4);
  }
}

void ReduceLevelPart(const Bitmap& src, Bitmap& dst, ReduceRule rule, int32_t x0, int32_t y0,
                     int32_t x1, int32_t y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, dst.Width());
  y1 = std::min(y1, dst.Height());
  if (x1 <= x0 || y1 <= y0) return;
  const int32_t sw = src.Width(), sh = src.Height();
  // The columns whose right neighbour exists; the last column of an odd
  // width pairs with itself.
  const int32_t pairedEnd = std::min(x1, sw / 2);
  ParallelRows(y1 - y0, int64_t{x1 - x0} * 15, [&](int32_t begin, int32_t end) {
    for (int32_t y = y0 + begin; y < y0 + end; ++y) {
      const uint8_t* a = src.ScanLine(2 * y);
      const uint8_t* b = src.ScanLine(std::min(2 * y + 1, sh - 1));
      uint8_t* d = dst.ScanLine(y);
      if (rule == ReduceRule::TopLeft) {
        for (int32_t x = x0; x < x1; ++x) {
          d[3 * x] = a[6 * x];
          d[3 * x + 1] = a[6 * x + 1];
          d[3 * x + 2] = a[6 * x + 2];
        }
        continue;
      }
      int32_t x = x0;
      for (; x < pairedEnd; ++x) {
        const uint8_t* p = a + 6 * x;
        const uint8_t* q = b + 6 * x;
        d[3 * x] = static_cast<uint8_t>((p[0] + p[3] + q[0] + q[3] + 2) >> 2);
        d[3 * x + 1] = static_cast<uint8_t>((p[1] + p[4] + q[1] + q[4] + 2) >> 2);
        d[3 * x + 2] = static_cast<uint8_t>((p[2] + p[5] + q[2] + q[5] + 2) >> 2);
      }
      for (; x < x1; ++x) {
        const int32_t sx = std::min(2 * x, sw - 1);
        const uint8_t* p = a + 3 * sx;
        const uint8_t* q = b + 3 * sx;
        d[3 * x] = static_cast<uint8_t>((2 * p[0] + 2 * q[0] + 2) >> 2);
        d[3 * x + 1] = static_cast<uint8_t>((2 * p[1] + 2 * q[1] + 2) >> 2);
        d[3 * x + 2] = static_cast<uint8_t>((2 * p[2] + 2 * q[2] + 2) >> 2);
      }
    }
  });
}

int LevelForScale(double scale) {
  // The level nearest the zoom: a level's pixel is at most sqrt(2) times
  // larger or smaller than a viewport pixel.
  constexpr double kSqrt2 = 1.4142135623730951;
  int level = 0;
  while (level < 16 && scale >= kSqrt2 * static_cast<double>(1 << level)) ++level;
  return level;
}

namespace {

// `times` reductions of src, the count made left in `made`. A whole picture
// stops early once a step would have to halve a single row or column.
std::unique_ptr<Bitmap> Reduce(const Bitmap& src, int times, ReduceRule rule, int& made,
                               bool wholePicture) {
  std::unique_ptr<Bitmap> current;
  made = 0;
  while (made < times) {
    const Bitmap& above = current ? *current : src;
    // A part of a picture is reduced as many times as its picture was: a
    // one-pixel edge repeats as the whole picture's does.
    if (wholePicture && !Reducible(above)) break;
    auto next = std::make_unique<Bitmap>((above.Width() + 1) / 2, (above.Height() + 1) / 2);
    ReduceLevelPart(above, *next, rule, 0, 0, next->Width(), next->Height());
    current = std::move(next);
    ++made;
  }
  return current;
}

}  // namespace

ReducedLevels::Entry* ReducedLevels::Find(const Bitmap& source, ReduceRule rule) {
  for (Entry& e : entries_) {
    if (e.source == &source && e.rule == rule) {
      if (e.data == source.Data() && e.width == source.Width() && e.height == source.Height())
        return &e;
      // The bitmap was given other pixels: its level is of no use.
      e.kept.reset();
      e.level = 0;
      e.data = source.Data();
      e.width = source.Width();
      e.height = source.Height();
      return &e;
    }
  }
  entries_.push_back({&source, source.Data(), source.Width(), source.Height(), rule, 0, nullptr});
  return &entries_.back();
}

const Bitmap* ReducedLevels::Level(const Bitmap& source, int level, ReduceRule rule) {
  if (level < 1 || !Reducible(source)) return nullptr;
  Entry& e = *Find(source, rule);
  if (e.kept && e.level == level) return e.kept.get();
  // Going deeper starts from the kept level; going up starts again from the
  // picture. Either way only the level asked for is kept, so a layer holds
  // at most a quarter of its own size (the half-size copy) beside it.
  int made = 0;
  if (e.kept && e.level < level) {
    std::unique_ptr<Bitmap> deeper = Reduce(*e.kept, level - e.level, rule, made, true);
    if (deeper) {
      e.kept = std::move(deeper);
      e.level += made;
    }
  } else {
    e.kept = Reduce(source, level, rule, made, true);
    e.level = made;
  }
  made_ += static_cast<uint64_t>(made);
  return e.kept.get();
}

void ReducedLevels::Update(const Bitmap& source, TRect rect) {
  for (Entry& e : entries_) {
    if (e.source != &source || !e.kept) continue;
    if (e.data != source.Data() || e.width != source.Width() || e.height != source.Height()) {
      e.kept.reset();
      e.level = 0;
      continue;
    }
    // The changed part, widened to whole blocks of the kept level (or to
    // the picture's edge), reduced on its own: a level pixel depends only
    // on its block, and a part ending at the picture's edge repeats that
    // edge as the whole picture does.
    const int32_t block = int32_t{1} << e.level;
    const int32_t x0 = std::clamp(rect.Left, 0, e.width) / block * block;
    const int32_t y0 = std::clamp(rect.Top, 0, e.height) / block * block;
    const int32_t x1 =
        std::min((std::clamp(rect.Right, 0, e.width) + block - 1) / block * block, e.width);
    const int32_t y1 =
        std::min((std::clamp(rect.Bottom, 0, e.height) + block - 1) / block * block, e.height);
    if (x1 <= x0 || y1 <= y0) continue;
    Bitmap part(x1 - x0, y1 - y0);
    for (int32_t y = y0; y < y1; ++y)
      std::memcpy(part.ScanLine(y - y0), source.ScanLine(y) + 3 * static_cast<size_t>(x0),
                  3 * static_cast<size_t>(x1 - x0));
    int made = 0;
    const std::unique_ptr<Bitmap> reduced = Reduce(part, e.level, e.rule, made, false);
    Bitmap& kept = *e.kept;
    const int32_t kx = x0 >> e.level, ky = y0 >> e.level;
    const int32_t w = std::min(reduced->Width(), kept.Width() - kx);
    const int32_t h = std::min(reduced->Height(), kept.Height() - ky);
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(kept.ScanLine(ky + y) + 3 * static_cast<size_t>(kx), reduced->ScanLine(y),
                  3 * static_cast<size_t>(w));
  }
}

void ReducedLevels::Drop(const Bitmap* source) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.source == source; }),
                 entries_.end());
}

void ReducedLevels::KeepOnly(const std::vector<const Bitmap*>& alive) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) {
                                  return std::find(alive.begin(), alive.end(), e.source) ==
                                         alive.end();
                                }),
                 entries_.end());
}

size_t ReducedLevels::Bytes() const {
  size_t n = 0;
  for (const Entry& e : entries_)
    if (e.kept) n += e.kept->ByteSize();
  return n;
}

}  // namespace tv
