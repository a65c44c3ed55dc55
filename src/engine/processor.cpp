/*
 * Implements TRasProcessor's whole-bitmap colour operations by turning each request into a
 * kernels::ChannelRule or a PixelOp and handing it to MapRows. MapRows converts the source to
 * 24-bit for the call, sizes the destination with PrepareDest and splits the rows over the cores
 * with ParallelRows. Row work goes through the kernel table that ActiveColourKernels returns at
 * the start of each operation. Contrast first needs each channel's mean, from GetHistogram and
 * then GetHistogramMean. The per-value conversions (HSV, CMYK, luminance) and the MulDiv that
 * RGBToHSV rounds with are here too.
 */
#include "engine/processor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "engine/average_color.h"
#include "engine/checked.h"
#include "engine/cpu.h"
#include "engine/parallel.h"
#include "engine/processor_kernels.h"
#include "engine/raster.h"
#include "engine/settings_store.h"

namespace tv {

namespace {

// Settings section under which mRasProcessor is read and written.
constexpr const char* kSection = "TRasProcessor";

// The common gate of the operations: an empty bitmap or one wider than kMaxPixelWidth is refused
// before anything is converted.
bool Usable(const Bitmap* b) { return !IsEmptyBitmap(b) && b->Width() <= kMaxPixelWidth; }

// Makes dest a 24-bit w x h bitmap whose pixels are about to be overwritten;
// old pixels are not copied when the buffer has to change.
void PrepareDest(Bitmap& dest, int32_t w, int32_t h) {
  // The buffer is released before the format is switched, since its pixels are about to be
  // overwritten anyway.
  if (dest.GetPixelFormat() != PixelFormat::Bit24) {
    dest.Release();
    dest.SetPixelFormat(PixelFormat::Bit24);
  }
  // Same size after the format check: the buffer is reused as it is.
  if (dest.Width() == w && dest.Height() == h) return;
  // The buffer is kept only when its row stride matches the new width and it holds stride * h
  // bytes. Example: 100x50 becoming 100x40 keeps the buffer; 100x50 becoming 120x50 changes the
  // stride and releases it.
  if (RowStride(w, PixelFormat::Bit24) != dest.Stride() ||
      RowStride(w, PixelFormat::Bit24) * static_cast<size_t>(h) > dest.ByteSize())
    dest.Release();
  dest.SetSize(w, h);
}

// Runs row(srcRow, destRow) over all rows of source into dest (which becomes
// 24-bit of the source's size), rows split over the cores. The source is 24
// bits during the call and gets its format back.
template <class Row>
bool MapRows(Bitmap& source, Bitmap& dest, const Row& row) {
  try {
    ScopedPixelFormat as24(source, PixelFormat::Bit24);
    if (&source != &dest) PrepareDest(dest, source.Width(), source.Height());
    // Bytes touched per row, 3 read and 3 written per pixel, passed to ParallelRows with the row
    // count.
    const int64_t rowBytes = static_cast<int64_t>(source.Width()) * 6;
    ParallelRows(source.Height(), rowBytes, [&](int32_t begin, int32_t end) {
      for (int32_t y = begin; y < end; ++y) row(source.ScanLine(y), dest.ScanLine(y));
    });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool RunChannelRule(Bitmap& source, Bitmap& dest, const kernels::ChannelRule& rule) {
  // The table is fetched once, before the rows run, so every row of one operation uses the same
  // build.
  const auto row = ActiveColourKernels().channelRow;
  const int32_t w = source.Width();
  return MapRows(source, dest, [&](const uint8_t* s, uint8_t* d) { row(rule, s, d, w); });
}

bool RunPixelRule(Bitmap& source, Bitmap& dest, kernels::PixelOp op, int amount) {
  const auto row = ActiveColourKernels().pixelRow;
  const int32_t w = source.Width();
  return MapRows(source, dest, [&](const uint8_t* s, uint8_t* d) { row(op, amount, s, d, w); });
}

// The in-place forms work on the bitmap itself: every rule reads a pixel
// before writing it, which is what copying it first would give.
bool InPlaceReady(Bitmap* bitmap) {
  if (!Usable(bitmap)) return false;
  bitmap->SetPixelFormat(PixelFormat::Bit24);
  return true;
}

}  // namespace

bool TRasProcessor::BrightnessBitmap(Bitmap* source, Bitmap* dest, bool decrease, uint8_t amount) {
  if (amount == 0 || !Usable(source) || !dest) return false;
  kernels::ChannelRule rule;
  rule.op = kernels::ChannelOp::Offset;
  // Decrease is carried as a negative offset: amount 40 gives -40, so each value becomes
  // ClampByte(v - 40).
  const int16_t off = static_cast<int16_t>(decrease ? -amount : amount);
  rule.param[0] = rule.param[1] = rule.param[2] = off;
  return RunChannelRule(*source, *dest, rule);
}

bool TRasProcessor::ContrastBitmap(Bitmap* source, Bitmap* dest, bool decrease, uint8_t amount) {
  if (amount == 0 || !Usable(source) || !dest) return false;
  try {
    // The source stays 24-bit across both the histogram and the rows, so the means describe
    // exactly the pixels that are changed.
    ScopedPixelFormat as24(*source, PixelFormat::Bit24);
    THistogram hr, hg, hb, grey;
    GetHistogram(source, hr, hg, hb, grey);
    uint8_t mr = 0, mg = 0, mb = 0;
    GetHistogramMean(source, hr, mr);
    GetHistogramMean(source, hg, mg);
    GetHistogramMean(source, hb, mb);
    kernels::ChannelRule rule;
    rule.op = decrease ? kernels::ChannelOp::ContrastDown : kernels::ChannelOp::ContrastUp;
    // Parameters follow byte order blue, green, red, so the blue mean goes first.
    rule.param[0] = mb, rule.param[1] = mg, rule.param[2] = mr;
    rule.amount = amount;
    return RunChannelRule(*source, *dest, rule);
  } catch (const std::exception&) {
    return false;
  }
}

bool TRasProcessor::SaturationBitmap(Bitmap* source, Bitmap* dest, bool decrease, uint8_t amount) {
  if (amount == 0 || !Usable(source) || !dest) return false;
  return RunPixelRule(*source, *dest,
                      decrease ? kernels::PixelOp::SaturationDown : kernels::PixelOp::SaturationUp,
                      amount);
}

bool TRasProcessor::Brightness(Bitmap* bitmap, uint8_t amount, bool decrease) {
  // InPlaceReady converts the bitmap for good, so the scoped conversion inside the operation has
  // nothing to restore and the bitmap ends 24-bit. Amount 0 is tested first so that a refusal
  // leaves the format alone.
  if (amount == 0 || !InPlaceReady(bitmap)) return false;
  return BrightnessBitmap(bitmap, bitmap, decrease, amount);
}

bool TRasProcessor::Contrast(Bitmap* bitmap, uint8_t amount, bool decrease) {
  if (amount == 0 || !InPlaceReady(bitmap)) return false;
  return ContrastBitmap(bitmap, bitmap, decrease, amount);
}

bool TRasProcessor::Saturation(Bitmap* bitmap, uint8_t amount, bool decrease) {
  if (amount == 0 || !InPlaceReady(bitmap)) return false;
  return SaturationBitmap(bitmap, bitmap, decrease, amount);
}

bool TRasProcessor::AddRGB(Bitmap* source, Bitmap* dest, int16_t red, int16_t green, int16_t blue) {
  if (!Usable(source) || !dest) return false;
  kernels::ChannelRule rule;
  rule.op = kernels::ChannelOp::Offset;
  // Offsets beyond +-255 act as +-255 (every result clamps to a byte anyway).
  auto lim = [](int16_t v) { return static_cast<int16_t>(std::clamp<int>(v, -255, 255)); };
  // Example: red 300 is stored as 255 in param[2].
  rule.param[0] = lim(blue), rule.param[1] = lim(green), rule.param[2] = lim(red);
  return RunChannelRule(*source, *dest, rule);
}

bool TRasProcessor::GrayScale(Bitmap* source, Bitmap* dest, bool useValue) {
  if (!Usable(source) || !dest) return false;
  // The grey rules ignore the amount.
  return RunPixelRule(*source, *dest,
                      useValue ? kernels::PixelOp::GreyMax : kernels::PixelOp::GreyMean, 0);
}

bool TRasProcessor::ExtractChannel(Bitmap* source, Bitmap* dest, int channel) {
  if (channel < 0 || channel > 2 || !Usable(source) || !dest) return false;
  kernels::ChannelRule rule;
  rule.op = kernels::ChannelOp::Keep;
  // Keep passes only the channels whose param is non-zero; the other two params stay at their
  // default 0, so those channels become 0.
  rule.param[2 - channel] = 1;  // red is byte 2, blue byte 0
  return RunChannelRule(*source, *dest, rule);
}

bool TRasProcessor::ExtractChannel(Bitmap* bitmap, int channel) {
  // Unlike Brightness and the others, this in-place form does not convert: a bitmap that is not
  // already 24-bit is refused.
  if (IsEmptyBitmap(bitmap) || bitmap->GetPixelFormat() != PixelFormat::Bit24) return false;
  return ExtractChannel(bitmap, bitmap, channel);
}

bool TRasProcessor::MultiplyBitmap(Bitmap* a, Bitmap* b, Bitmap* dest) {
  if (!Usable(a) || !Usable(b) || !dest) return false;
  // Only the overlap is computed: a 100x80 and a 60x120 give a 60x80 destination.
  const int32_t w = std::min(a->Width(), b->Width());
  const int32_t h = std::min(a->Height(), b->Height());
  try {
    // The destination may be one of the inputs: work from a copy then.
    Bitmap copy;
    // PrepareDest may resize or reallocate dest before a row is read, so the input that is dest is
    // redirected to a copy taken first.
    if (dest == a || dest == b) {
      copy.Assign(*dest);
      (dest == a ? a : b) = &copy;
    }
    // copy is declared before these scopes, so it outlives them and its format is restored before
    // it is destroyed.
    ScopedPixelFormat a24(*a, PixelFormat::Bit24);
    ScopedPixelFormat b24(*b, PixelFormat::Bit24);
    PrepareDest(*dest, w, h);
    const auto row = ActiveColourKernels().multiplyRow;
    // 9 bytes per pixel: 3 read from each input and 3 written.
    ParallelRows(h, static_cast<int64_t>(w) * 9, [&](int32_t begin, int32_t end) {
      for (int32_t y = begin; y < end; ++y)
        row(a->ScanLine(y), b->ScanLine(y), dest->ScanLine(y), w);
    });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TRasProcessor::GetHistogram(Bitmap* bitmap, THistogram& red, THistogram& green,
                                 THistogram& blue, THistogram& grey) {
  // The histograms are cleared before the check, so a refused bitmap still leaves them all zero.
  red.fill(0), green.fill(0), blue.fill(0), grey.fill(0);
  if (!Usable(bitmap)) return false;
  // The conversion is permanent, with no scope to restore it.
  bitmap->SetPixelFormat(PixelFormat::Bit24);
  const int32_t w = bitmap->Width();
  std::mutex merge;
  ParallelRows(bitmap->Height(), static_cast<int64_t>(w) * 3, [&](int32_t begin, int32_t end) {
    // Each row range counts into its own local histograms, so the pixel loop takes no lock; the
    // mutex is held only for one merge per range.
    THistogram r{}, g{}, b{}, k{};
    for (int32_t y = begin; y < end; ++y) {
      const uint8_t* p = bitmap->ScanLine(y);
      for (int32_t x = 0; x < w; ++x, p += 3) {
        ++b[p[0]], ++g[p[1]], ++r[p[2]];
        // Integer mean, so (10 + 20 + 31) / 3 goes into bin 20.
        ++k[(p[0] + p[1] + p[2]) / 3];
      }
    }
    std::lock_guard lock(merge);
    for (int i = 0; i < 256; ++i)
      red[i] += r[i], green[i] += g[i], blue[i] += b[i], grey[i] += k[i];
  });
  return true;
}

bool TRasProcessor::GetHistogramMean(const Bitmap* bitmap, const THistogram& histogram,
                                     uint8_t& mean) {
  if (IsEmptyBitmap(bitmap)) return false;
  // Width times height is formed in int64 so that large bitmaps do not overflow int32.
  const double pixels =
      static_cast<double>(static_cast<int64_t>(bitmap->Width()) * bitmap->Height());
  // Each term is formed in double, the running sum is kept in single precision.
  float sum = 0.0f;
  for (int i = 0; i < 256; ++i) {
    // Example: a 2x1 bitmap with one count at 100 and one at 201 gives terms 50 and 100.5; the sum
    // 150.5 rounds to even, giving 150.
    const double term = histogram[i] / pixels * i;
    sum = static_cast<float>(static_cast<double>(sum) + term);
  }
  mean = ClampByte(static_cast<int64_t>(std::nearbyint(static_cast<double>(sum))));
  return true;
}

void TRasProcessor::WindowAverageColor(Bitmap& bitmap, int32_t cx, int32_t cy, int32_t hw,
                                       int32_t hh, PixelBGR& out) {
  // The tv:: qualification calls the free function, not this member.
  tv::WindowAverageColor(bitmap, cx, cy, hw, hh, out);
}

void TRasProcessor::GetAverageColor(Bitmap& bitmap, PixelBGR& out) {
  tv::GetAverageColor(bitmap, out);
}

void TRasProcessor::FillBitmap(Bitmap* bitmap, TColor colour) {
  if (IsEmptyBitmap(bitmap)) return;
  ScopedPixelFormat as24(*bitmap, PixelFormat::Bit24);
  FillBitmapColor(*bitmap, colour);
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  // A zero divisor returns -1 instead of dividing.
  if (c == 0) return -1;
  const int64_t n = static_cast<int64_t>(a) * b;
  int64_t q = n / c;
  const int64_t r = n % c;
  // Halves go away from zero.
  if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(c))) q += ((n < 0) != (c < 0)) ? -1 : 1;
  return static_cast<int32_t>(q);
}

void TRasProcessor::RGBToHSV(uint8_t r, uint8_t g, uint8_t b, uint8_t& v, uint8_t& s, int16_t& h) {
  v = std::max({r, g, b});
  const int delta = v - std::min({r, g, b});
  // Example: r 200, g 100, b 50 give v 200, delta 150 and s = Round(150 * 255 / 200) = 191.
  s = v == 0 ? 0 : static_cast<uint8_t>(MulDiv(delta, 255, v));
  int hue = 0;
  // delta * 255 / v is at least 1 whenever delta is non-zero, so s is 0 only for grey, which keeps
  // hue 0 and never divides by delta 0.
  if (s != 0) {
    // Example: red largest with r 200, g 100, b 50 gives MulDiv(50, 60, 150) = 20 degrees.
    if (v == r)
      hue = MulDiv(g - b, 60, delta);
    else if (v == g)
      hue = MulDiv(b - r, 60, delta) + 120;
    else
      hue = MulDiv(r - g, 60, delta) + 240;
    // Red largest with b above g gives a negative hue: r 200, g 50, b 100 gives -20, stored as
    // 340.
    if (hue < 0) hue += 360;
  }
  h = static_cast<int16_t>(hue);
}

void TRasProcessor::RGBToCMYK(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y,
                              uint8_t& k) {
  c = static_cast<uint8_t>(255 - r);
  m = static_cast<uint8_t>(255 - g);
  y = static_cast<uint8_t>(255 - b);
  // The common part of c, m and y becomes black: r 200, g 100, b 50 give c 55, m 155, y 205, k 55
  // and then c 0, m 100, y 150.
  k = std::min({c, m, y});
  if (k > 0)
    c = static_cast<uint8_t>(c - k), m = static_cast<uint8_t>(m - k),
    y = static_cast<uint8_t>(y - k);
}

uint8_t TRasProcessor::Luminance(TColor colour) {
  // A negative colour is refused by throwing, not by a return value.
  if (colour < 0) throw ArithmeticError("Range check error");
  const double l =
      0.299 * ColorRed(colour) + 0.587 * ColorGreen(colour) + 0.114 * ColorBlue(colour);
  return static_cast<uint8_t>(std::min(255.0, std::nearbyint(l)));
}

void TRasProcessor::LoadSettings(SettingsStore& store) {
  // 0 when the store has no such key.
  mRasProcessor = store.ReadInteger(kSection, "mRasProcessor", 0);
}

void TRasProcessor::SaveSettings(SettingsStore& store) {
  store.WriteInteger(kSection, "mRasProcessor", mRasProcessor);
}

}  // namespace tv
