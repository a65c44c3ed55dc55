/*
 * Turns a source placed on the canvas into a destination walk and paints along it. PlanWalk clips
 * the source's canvas rectangle to the view, an optional clip and the destination, then fills one
 * clamped source row per destination row and one clamped source column per destination column.
 * RunBlend and RunCopyBytes consume that plan. RunBlend cuts each row into 64-pixel chunks, reads
 * chunks with consecutive columns in place, gathers the rest into stack buffers and applies the
 * kernel of the active SIMD table. Destination rows are split between workers by ParallelRows.
 */
#include "engine/composite_walk.h"

#include <algorithm>
#include <cstring>

#include "engine/checked.h"
#include "engine/composite_kernels.h"
#include "engine/parallel.h"

namespace tv {

namespace {

const TRasViewControler& VC() { return ViewController(); }

// Pixels per gathered run. Short runs keep the buffers in L1 and spread the
// next row's prefetches evenly over the row (measured: 64 renders a zoomed-out
// view in half the time of 256).
constexpr int kChunk = 64;

}  // namespace

void PlanExtent(const TViewRec& v, int32_t w, int32_t h, int32_t left, int32_t top,
                const TRect* clip, int32_t destWidth, int32_t destHeight, int32_t& x0, int32_t& y0,
                int32_t& x1, int32_t& y1) {
  // This is the canvas-space intersection of the source's rectangle with VisibleRect. Right and
  // bottom are inclusive, hence the minus 1. For example, left 10 and w 5 give cx1 = min(14,
  // Right).
  const int32_t cx0 = std::max(left, v.VisibleRect.Left);
  const int32_t cy0 = std::max(top, v.VisibleRect.Top);
  const int32_t cx1 = std::min(CheckedSub(CheckedAdd(left, w), 1), v.VisibleRect.Right);
  const int32_t cy1 = std::min(CheckedSub(CheckedAdd(top, h), 1), v.VisibleRect.Bottom);
  const TPoint a = VC().CanvasToView(v, cx0, cy0);
  const TPoint b = VC().CanvasToView(v, cx1, cy1);
  x0 = a.X, y0 = a.Y, x1 = b.X, y1 = b.Y;
  // The clip is converted to view space. Its Right and Bottom lose 1 so they are inclusive like x1
  // and y1.
  if (clip) {
    const TRect c = VC().CanvasRectToView(v, *clip);
    x0 = std::max(x0, c.Left);
    y0 = std::max(y0, c.Top);
    x1 = std::min(x1, CheckedSub(c.Right, 1));
    y1 = std::min(y1, CheckedSub(c.Bottom, 1));
  }
  // The destination bounds are applied last. A source entirely off one side leaves x1 < x0 or y1 <
  // y0, which Empty reports.
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(destWidth - 1, x1);
  y1 = std::min(destHeight - 1, y1);
}

void PlanWalk(const TViewRec& v, int32_t w, int32_t h, int32_t left, int32_t top, const TRect* clip,
              int32_t destWidth, int32_t destHeight, int32_t limitW, int32_t limitH,
              WalkPlan& plan) {
  // The tables are cleared first, so an empty plan never carries tables left over from a previous
  // call.
  plan.cols.clear();
  plan.rows.clear();
  PlanExtent(v, w, h, left, top, clip, destWidth, destHeight, plan.x0, plan.y0, plan.x1, plan.y1);
  if (plan.Empty()) return;
  // A zero or negative limit counts as 1. This keeps the upper bound at or above 0, as std::clamp
  // requires.
  const int32_t maxX = std::max(limitW, 1) - 1, maxY = std::max(limitH, 1) - 1;
  // The source row of a destination row is read at the destination's middle
  // column; the X of that point is computed too, as it can overflow.
  VC().ViewToCanvas(v, destWidth / 2, plan.y0);
  plan.rows.resize(static_cast<size_t>(plan.y1 - plan.y0 + 1));
  for (int32_t y = plan.y0; y <= plan.y1; ++y) {
    // The source row is the canvas coordinate of this view row minus the source's top, clamped
    // into the source. For example, top 100 and canvas y 99 give -1, clamped to 0, so rows past an
    // edge repeat the edge row.
    const int32_t sy = CheckedSub(ViewToCanvasAxis(y, v.ViewCenterY, v.Scale, v.CenterY), top);
    plan.rows[static_cast<size_t>(y - plan.y0)] = std::clamp(sy, 0, maxY);
  }
  plan.cols.resize(static_cast<size_t>(plan.x1 - plan.x0 + 1));
  for (int32_t x = plan.x0; x <= plan.x1; ++x) {
    const int32_t sx = CheckedSub(ViewToCanvasAxis(x, v.ViewCenterX, v.Scale, v.CenterX), left);
    plan.cols[static_cast<size_t>(x - plan.x0)] = std::clamp(sx, 0, maxX);
  }
}

namespace {

// Sends one run of n bytes to the kernel for the job's form. m is only read by the mask and
// multiply forms, so it may be null for the others.
inline void Apply(const CompositeKernels& k, const BlendJob& job, uint8_t* d, const uint8_t* s,
                  const uint8_t* m, size_t n) {
  switch (job.form) {
    case BlendForm::Copy:
      k.copy(d, s, n);
      break;
    case BlendForm::Uniform:
      k.uniform(d, s, n, job.alpha);
      break;
    case BlendForm::Mask:
      k.mask(d, s, m, n, job.alpha);
      break;
    case BlendForm::MaskHalf:
      k.maskHalf(d, s, m, n);
      break;
    case BlendForm::Multiply:
      k.multiply(d, s, m, n);
      break;
  }
}

}  // namespace

void RunBlend(const WalkPlan& plan, const Bitmap& src, const Bitmap* mask, Bitmap& dst,
              const BlendJob& job) {
  if (plan.Empty()) return;
  const CompositeKernels& k = ActiveKernels();
  const bool useMask = job.form == BlendForm::Mask || job.form == BlendForm::MaskHalf ||
                       job.form == BlendForm::Multiply;
  // Clearing the transparent colour to clNone turns colour keying off. Multiply never uses it.
  const bool key = job.transparent != clNone && job.form != BlendForm::Multiply;
  const PixelBGR kp = ColorToPixel(job.transparent);
  const int n = plan.x1 - plan.x0 + 1;
  const int32_t* cols = plan.cols.data();

  // Chunks whose columns are consecutive read the source in place.
  const int chunks = (n + kChunk - 1) / kChunk;
  std::vector<uint8_t> contiguous(static_cast<size_t>(chunks));
  for (int c = 0; c < chunks; ++c) {
    const int i0 = c * kChunk, cnt = std::min(kChunk, n - i0);
    bool run = true;
    // A chunk counts as contiguous only when each column is the previous one plus one. A one-pixel
    // chunk always qualifies.
    for (int j = 1; j < cnt && run; ++j) run = cols[i0 + j] == cols[i0 + j - 1] + 1;
    contiguous[static_cast<size_t>(c)] = run;
  }

  const bool allContiguous =
      std::all_of(contiguous.begin(), contiguous.end(), [](uint8_t c) { return c != 0; });
  // Whole rows in place: one kernel call per row, and for a plain copy of
  // full rows between equal strides one block copy per range of rows.
  if (allContiguous && !key) {
    const size_t bytes = 3 * static_cast<size_t>(n);
    // A block copy needs the walk to cover whole rows from column 0 in both bitmaps with equal
    // strides. Then consecutive source rows sit at the same byte offsets as consecutive
    // destination rows.
    const bool block = job.form == BlendForm::Copy && plan.x0 == 0 && cols[0] == 0 &&
                       n == src.Width() && n == dst.Width() && src.Stride() == dst.Stride();
    const auto wholeRows = [&](int32_t begin, int32_t end) {
      int32_t r = begin;
      while (r < end) {
        int32_t run = 1;
        // The run grows while the source rows also advance by one, so the run is one memory range.
        // For example, rows 5, 6, 7, 9 give a run of 3 and then a run of 1.
        if (block)
          while (r + run < end &&
                 plan.rows[static_cast<size_t>(r + run)] == plan.rows[static_cast<size_t>(r)] + run)
            ++run;
        const int32_t sy = plan.rows[static_cast<size_t>(r)];
        const uint8_t* sp = src.ScanLine(sy) + 3 * static_cast<size_t>(cols[0]);
        uint8_t* dp = dst.ScanLine(plan.y0 + r) + 3 * static_cast<size_t>(plan.x0);
        if (run > 1) {
          // The length is run - 1 full strides plus the last row's pixel bytes, so nothing past
          // the last row's pixels is written.
          k.copy(dp, sp, src.Stride() * static_cast<size_t>(run - 1) + bytes);
        } else {
          const uint8_t* mp =
              useMask ? mask->ScanLine(sy) + 3 * static_cast<size_t>(cols[0]) : nullptr;
          Apply(k, job, dp, sp, mp, bytes);
        }
        r += run;
      }
    };
    // The cost passed per row is n pixels times 3 bytes, taken 2 times, or 3 times when a mask is
    // read as well.
    ParallelRows(plan.y1 - plan.y0 + 1, int64_t{n} * 3 * (useMask ? 3 : 2), wholeRows);
    return;
  }

  const auto rowsBody = [&](int32_t begin, int32_t end) {
    // One word of room: gathers may write 4 bytes past the last pixel.
    alignas(32) uint8_t sbuf[kChunk * 3 + 4];
    alignas(32) uint8_t mbuf[kChunk * 3 + 4];
    for (int32_t r = begin; r < end; ++r) {
      const int32_t y = plan.y0 + r;
      const int32_t sy = plan.rows[static_cast<size_t>(r)];
      // The next source row is fetched chunk by chunk while this one is
      // painted: scattered reads of a fresh row would wait on memory.
      const bool ahead = r + 1 < end && plan.rows[static_cast<size_t>(r + 1)] != sy;
      const uint8_t* nextS = ahead ? src.ScanLine(plan.rows[static_cast<size_t>(r + 1)]) : nullptr;
      const uint8_t* nextM =
          ahead && useMask ? mask->ScanLine(plan.rows[static_cast<size_t>(r + 1)]) : nullptr;
      const uint8_t* srow = src.ScanLine(sy);
      const uint8_t* mrow = useMask ? mask->ScanLine(sy) : nullptr;
      uint8_t* drow = dst.ScanLine(y) + 3 * static_cast<size_t>(plan.x0);
      for (int c = 0; c < chunks; ++c) {
        const int i0 = c * kChunk, cnt = std::min(kChunk, n - i0);
        const int32_t* cc = cols + i0;
        if (nextS) {
          // Touches every 64-byte step of the next row's span for this chunk's columns. The next
          // row is thus requested in the same order it will be read.
          const size_t lo = 3 * static_cast<size_t>(cc[0]),
                       hi = 3 * static_cast<size_t>(cc[cnt - 1]) + 3;
          for (size_t o = lo; o < hi; o += 64) {
            __builtin_prefetch(nextS + o, 0, 2);
            if (nextM) __builtin_prefetch(nextM + o, 0, 2);
          }
        }
        const uint8_t* sp;
        const uint8_t* mp = nullptr;
        // A contiguous chunk is read from the source and mask rows in place. Others are gathered
        // into the slack-padded buffers, for which the gather kernels may overrun by a word.
        if (contiguous[static_cast<size_t>(c)]) {
          sp = srow + 3 * static_cast<size_t>(cc[0]);
          if (useMask) mp = mrow + 3 * static_cast<size_t>(cc[0]);
        } else {
          k.gather(sbuf, srow, cc, cnt);
          sp = sbuf;
          if (useMask) {
            k.gather(mbuf, mrow, cc, cnt);
            mp = mbuf;
          }
        }
        uint8_t* dp = drow + 3 * static_cast<size_t>(i0);
        if (!key) {
          Apply(k, job, dp, sp, mp, 3 * static_cast<size_t>(cnt));
          continue;
        }
        // Pixels of exactly the transparent colour are left alone: paint
        // the runs between them.
        int j = 0;
        // Skips a stretch of key-coloured pixels, then collects the following stretch of other
        // pixels and paints only that. For example, pixels K A A K B give the runs [1,3) and
        // [4,5).
        while (j < cnt) {
          while (j < cnt && sp[3 * j] == kp.B && sp[3 * j + 1] == kp.G && sp[3 * j + 2] == kp.R)
            ++j;
          const int start = j;
          while (j < cnt && !(sp[3 * j] == kp.B && sp[3 * j + 1] == kp.G && sp[3 * j + 2] == kp.R))
            ++j;
          if (j > start)
            Apply(k, job, dp + 3 * start, sp + 3 * start, mp ? mp + 3 * start : nullptr,
                  3 * static_cast<size_t>(j - start));
        }
      }
    }
  };
  ParallelRows(plan.y1 - plan.y0 + 1, int64_t{n} * 3 * (useMask ? 3 : 2), rowsBody);
}

// With 3 bytes per pixel this goes through RunBlend with a default BlendJob: a Copy with no colour
// key. Other widths are copied pixel by pixel on the calling thread.
void RunCopyBytes(const WalkPlan& plan, const Bitmap& src, Bitmap& dst, int bpp) {
  if (plan.Empty()) return;
  if (bpp == 3) {
    RunBlend(plan, src, nullptr, dst, BlendJob{});
    return;
  }
  const int n = plan.x1 - plan.x0 + 1;
  for (int32_t r = 0; r <= plan.y1 - plan.y0; ++r) {
    const uint8_t* srow = src.ScanLine(plan.rows[static_cast<size_t>(r)]);
    // x0 counts pixels, so the destination offset is scaled by the pixel width, just like each
    // source column.
    uint8_t* d = dst.ScanLine(plan.y0 + r) + static_cast<size_t>(bpp) * plan.x0;
    for (int j = 0; j < n; ++j)
      std::memcpy(d + bpp * j, srow + static_cast<size_t>(bpp) * plan.cols[static_cast<size_t>(j)],
                  static_cast<size_t>(bpp));
  }
}

}  // namespace tv
