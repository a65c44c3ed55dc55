#include "engine/bitmap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace tv {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kRowSlack = 16;

// Standard 16-colour palette (blue, green, red) for the 4-bit format.
constexpr uint8_t kPalette16[16][3] = {
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},  {128, 0, 0}, {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},    {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};

uint8_t Nearest16(uint8_t b, uint8_t g, uint8_t r) {
  int best = 0;
  int bestDist = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const int db = b - kPalette16[i][0], dg = g - kPalette16[i][1], dr = r - kPalette16[i][2];
    const int d = db * db + dg * dg + dr * dr;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

// Reads pixel x of a row in any format as blue, green, red.
void ReadPixel(const uint8_t* row, int32_t x, PixelFormat f, uint8_t out[3]) {
  switch (f) {
    case PixelFormat::Bit1: {
      const uint8_t v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
      out[0] = out[1] = out[2] = v;
      return;
    }
    case PixelFormat::Bit4: {
      const uint8_t idx = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
      std::memcpy(out, kPalette16[idx], 3);
      return;
    }
    case PixelFormat::Bit8: {  // 3-3-2 colour cube
      const uint8_t v = row[x];
      out[2] = static_cast<uint8_t>(((v >> 5) & 7) * 255 / 7);
      out[1] = static_cast<uint8_t>(((v >> 2) & 7) * 255 / 7);
      out[0] = static_cast<uint8_t>((v & 3) * 255 / 3);
      return;
    }
    case PixelFormat::Bit15: {
      const uint16_t v = static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
      out[0] = static_cast<uint8_t>((v & 31) * 255 / 31);
      out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
      out[2] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
      return;
    }
    case PixelFormat::Bit16: {
      const uint16_t v = static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
      out[0] = static_cast<uint8_t>((v & 31) * 255 / 31);
      out[1] = static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63);
      out[2] = static_cast<uint8_t>(((v >> 11) & 31) * 255 / 31);
      return;
    }
    case PixelFormat::Bit24:
      std::memcpy(out, row + 3 * x, 3);
      return;
    case PixelFormat::Bit32:
    case PixelFormat::Device:
    case PixelFormat::Custom:
      std::memcpy(out, row + 4 * x, 3);
      return;
  }
}

void WritePixel(uint8_t* row, int32_t x, PixelFormat f, const uint8_t in[3]) {
  const uint8_t b = in[0], g = in[1], r = in[2];
  switch (f) {
    case PixelFormat::Bit1: {
      const int lum = (r * 299 + g * 587 + b * 114) / 1000;
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      if (lum >= 128)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<uint8_t>(~bit);
      return;
    }
    case PixelFormat::Bit4: {
      const uint8_t idx = Nearest16(b, g, r);
      uint8_t& byte = row[x >> 1];
      byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | idx)
                     : static_cast<uint8_t>((byte & 0x0F) | (idx << 4));
      return;
    }
    case PixelFormat::Bit8:
      row[x] = static_cast<uint8_t>(((r * 7 + 127) / 255) << 5 | ((g * 7 + 127) / 255) << 2 |
                                    ((b * 3 + 127) / 255));
      return;
    case PixelFormat::Bit15: {
      const uint16_t v = static_cast<uint16_t>(
          ((r * 31 + 127) / 255) << 10 | ((g * 31 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      return;
    }
    case PixelFormat::Bit16: {
      const uint16_t v = static_cast<uint16_t>(
          ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      return;
    }
    case PixelFormat::Bit24:
      std::memcpy(row + 3 * x, in, 3);
      return;
    case PixelFormat::Bit32:
    case PixelFormat::Device:
    case PixelFormat::Custom:
      std::memcpy(row + 4 * x, in, 3);
      row[4 * x + 3] = 0;
      return;
  }
}

}  // namespace

const char* PixelFormatName(PixelFormat f) {
  static const char* const kNames[] = {"Device", "1bit",  "4bit",  "8bit",  "15bit",
                                       "16bit",  "24bit", "32bit", "Custom"};
  return kNames[static_cast<int>(f)];
}

int BitsPerPixel(PixelFormat f) {
  switch (f) {
    case PixelFormat::Bit1:
      return 1;
    case PixelFormat::Bit4:
      return 4;
    case PixelFormat::Bit8:
      return 8;
    case PixelFormat::Bit15:
    case PixelFormat::Bit16:
      return 16;
    case PixelFormat::Bit24:
      return 24;
    default:
      return 32;
  }
}

size_t RowStride(int32_t width, PixelFormat f) {
  if (width <= 0) return 0;
  const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(BitsPerPixel(f));
  return ((bits + 31) / 32) * 4;
}

// Large buffers are 2 MB-aligned and their whole 2 MB pages asked for
// transparent huge pages. Measured here (batch run, layers streamed through
// a pool of reused buffers, medians of shuffled rounds): 8 x 6 MP 151 ms
// with huge pages against 163 ms without, 16 x 6 MP 274 against 283 ms,
// 32 x 24 MP equal (1.81 s); system time 20 against 32 ms. Reuse matters far
// more than the page size: holding every layer in fresh buffers took 208 ms
// for 8 x 6 MP, 61 ms of it system time spent clearing new pages.
// The part after the last whole huge page stays in small pages: a huge page
// there would make up to 2 MB resident that the picture never uses (17 MB
// for ten 4000 x 3000 layers).
uint8_t* AllocatePixels(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* p = nullptr;
  if (bytes >= kHugePage) {
    const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t rounded = (bytes + pageSize - 1) & ~(pageSize - 1);
    const size_t whole = bytes & ~(kHugePage - 1);
    if (posix_memalign(&p, kHugePage, rounded) != 0) throw std::bad_alloc();
    char* base = static_cast<char*>(p);
    madvise(base, whole, MADV_HUGEPAGE);
    if (rounded > whole) madvise(base + whole, rounded - whole, MADV_NOHUGEPAGE);
  } else {
    p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
  }
  return static_cast<uint8_t*>(p);
}

void FreePixels(uint8_t* p) { std::free(p); }

Bitmap::Bitmap(int32_t width, int32_t height, PixelFormat format) : format_(format) {
  SetSize(width, height);
}

Bitmap::Bitmap(const Bitmap& other) { Assign(other); }

Bitmap::Bitmap(Bitmap&& other) noexcept { Swap(other); }

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) Assign(other);
  return *this;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    Bitmap tmp(std::move(other));
    Swap(tmp);
  }
  return *this;
}

Bitmap::~Bitmap() { FreePixels(data_); }

void Bitmap::Swap(Bitmap& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(capacity_, other.capacity_);
  std::swap(stride_, other.stride_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(format_, other.format_);
}

void Bitmap::Reallocate(int32_t width, int32_t height, PixelFormat format, bool keep) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == 0 || height == 0) {
    // An empty bitmap keeps no size in either direction.
    width_ = height_ = 0;
    stride_ = 0;
    format_ = format;
    return;
  }
  const size_t stride = RowStride(width, format);
  const size_t bytes = stride * static_cast<size_t>(height);
  const bool sameLayout = stride == stride_ && format == format_;
  // An emptied bitmap (SetSize(0, 0)) keeps its buffer and takes any size
  // that fits: a pool of such bitmaps lets decoders reuse warm pages.
  const bool emptied = width_ == 0 || height_ == 0;
  if ((sameLayout || emptied) && data_ && bytes <= capacity_) {
    // Rows keep their place: the common top-left pixels stay where they are.
    stride_ = stride;
    format_ = format;
    width_ = width;
    height_ = height;
    ClearPadding();
    return;
  }
  // A few bytes of slack after the last row let row kernels load whole
  // 4-byte words at the last pixel.
  uint8_t* fresh = AllocatePixels(bytes + kRowSlack);
  if (keep && data_ && width_ > 0 && height_ > 0 && format == format_) {
    const size_t rowBytes = std::min(stride, stride_);
    const int32_t rows = std::min(height, height_);
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(fresh + stride * static_cast<size_t>(y), data_ + stride_ * static_cast<size_t>(y),
                  rowBytes);
  }
  FreePixels(data_);
  data_ = fresh;
  capacity_ = bytes;
  stride_ = stride;
  width_ = width;
  height_ = height;
  format_ = format;
  ClearPadding();
}

void Bitmap::ClearPadding() {
  // Files take whole rows: bytes after the last pixel of a row would carry
  // whatever the memory held before (other pictures, file contents).
  const size_t used =
      (static_cast<size_t>(width_) * static_cast<size_t>(BitsPerPixel(format_)) + 7) / 8;
  if (used >= stride_) return;
  for (int32_t y = 0; y < height_; ++y) std::memset(ScanLine(y) + used, 0, stride_ - used);
}

void Bitmap::SetSize(int32_t width, int32_t height) { Reallocate(width, height, format_, true); }

void Bitmap::SetPixelFormat(PixelFormat format) {
  if (format == format_) return;
  if (!HasPixels()) {
    format_ = format;
    return;
  }
  Bitmap converted(width_, height_, format);
  std::memset(converted.data_, 0, converted.ByteSize());
  uint8_t px[3];
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* src = ScanLine(y);
    uint8_t* dst = converted.ScanLine(y);
    for (int32_t x = 0; x < width_; ++x) {
      ReadPixel(src, x, format_, px);
      WritePixel(dst, x, format, px);
    }
  }
  Swap(converted);
}

void Bitmap::Assign(const Bitmap& other) {
  if (this == &other) return;
  Reallocate(other.width_, other.height_, other.format_, false);
  format_ = other.format_;
  if (HasPixels()) std::memcpy(data_, other.data_, ByteSize());
}

void Bitmap::Release() {
  FreePixels(data_);
  data_ = nullptr;
  capacity_ = 0;
  stride_ = 0;
  width_ = height_ = 0;
}

const Bitmap& As24Bit(const Bitmap& src, Bitmap& scratch) {
  if (src.GetPixelFormat() == PixelFormat::Bit24) return src;
  scratch.Assign(src);
  scratch.SetPixelFormat(PixelFormat::Bit24);
  return scratch;
}

bool IsEmptyBitmap(const Bitmap* bitmap) { return bitmap == nullptr || !bitmap->HasPixels(); }

}  // namespace tv
