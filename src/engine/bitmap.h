// The 24-bit bitmap every pixel of the program lives in: pixels in blue,
// green, red order, rows padded to a multiple of 4 bytes and fetched by
// index (ScanLine). Other pixel formats exist only for conversion.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tv {

enum class PixelFormat : uint8_t { Device, Bit1, Bit4, Bit8, Bit15, Bit16, Bit24, Bit32, Custom };

// Widest bitmap the pixel routines accept.
inline constexpr int32_t kMaxPixelWidth = 16383;

// "Device", "1bit", ... as shown to the user.
const char* PixelFormatName(PixelFormat f);
int BitsPerPixel(PixelFormat f);
// Bytes per row for a width and format, padded to 4.
size_t RowStride(int32_t width, PixelFormat f);

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int32_t width, int32_t height, PixelFormat format = PixelFormat::Bit24);
  Bitmap(const Bitmap& other);
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(const Bitmap& other);
  Bitmap& operator=(Bitmap&& other) noexcept;
  ~Bitmap();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  PixelFormat GetPixelFormat() const { return format_; }
  size_t Stride() const { return stride_; }
  bool HasPixels() const { return width_ > 0 && height_ > 0; }
  size_t ByteSize() const { return stride_ * static_cast<size_t>(height_ < 0 ? 0 : height_); }

  // Resizes, keeping the top-left pixels common to both sizes; newly exposed
  // pixels are undefined (callers fill them). Negative sizes count as 0.
  void SetSize(int32_t width, int32_t height);
  void SetWidth(int32_t width) { SetSize(width, height_); }
  void SetHeight(int32_t height) { SetSize(width_, height); }
  // Converts the pixels to another format (lossy for the small formats).
  void SetPixelFormat(PixelFormat format);

  uint8_t* ScanLine(int32_t y) { return data_ + stride_ * static_cast<size_t>(y); }
  const uint8_t* ScanLine(int32_t y) const { return data_ + stride_ * static_cast<size_t>(y); }
  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }

  // Deep copy of size, format and pixels.
  void Assign(const Bitmap& other);
  // Drops the pixels (0 x 0); the format stays.
  void Release();
  void Swap(Bitmap& other) noexcept;

 private:
  void Reallocate(int32_t width, int32_t height, PixelFormat format, bool keep);
  // Zeroes the bytes between each row's last pixel and the next row.
  void ClearPadding();

  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
  size_t stride_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  PixelFormat format_ = PixelFormat::Bit24;
};

// True when the bitmap is missing or has no pixels.
bool IsEmptyBitmap(const Bitmap* bitmap);
inline bool IsEmptyBitmap(const Bitmap& bitmap) { return !bitmap.HasPixels(); }

// The bitmap itself when it is 24-bit, else a 24-bit copy made in scratch
// (for readers of a const bitmap, such as the file writers).
const Bitmap& As24Bit(const Bitmap& src, Bitmap& scratch);

// Pixel buffers: 2 MB-aligned with transparent huge pages when large (the
// measurement that keeps them is beside AllocatePixels).
uint8_t* AllocatePixels(size_t bytes);
void FreePixels(uint8_t* p);

// Converts a 24-bit bitmap temporarily and puts its format back on scope exit.
class ScopedPixelFormat {
 public:
  ScopedPixelFormat(Bitmap& bitmap, PixelFormat format)
      : bitmap_(bitmap), saved_(bitmap.GetPixelFormat()) {
    if (saved_ != format) bitmap_.SetPixelFormat(format);
  }
  ~ScopedPixelFormat() {
    if (bitmap_.GetPixelFormat() != saved_) bitmap_.SetPixelFormat(saved_);
  }
  ScopedPixelFormat(const ScopedPixelFormat&) = delete;
  ScopedPixelFormat& operator=(const ScopedPixelFormat&) = delete;

 private:
  Bitmap& bitmap_;
  PixelFormat saved_;
};

}  // namespace tv
