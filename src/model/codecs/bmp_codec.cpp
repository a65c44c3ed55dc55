/*
 * Reads BMP files into 24-bit bitmaps and writes 24-bit BMP files. ReadBmp first runs ParseHeader,
 * which checks the file and info headers and fills a Header and a palette. It then passes them to
 * ReadRle for RLE8 or RLE4, or to ReadUncompressed for everything else. Both readers check that
 * the data is there before Allocate reserves the picture, and a failed read releases the output.
 * WriteBmp builds a 40-byte info header with EncodeBmpHeader and writes the rows bottom row first.
 */
#include "model/codecs/bmp_codec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "engine/parallel.h"
#include "model/io/byte_order.h"
#include "model/io/decode_budget.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

// The compression codes as stored in the info header's compression field.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5,
                   kBiAlphaBitfields = 6;

// One colour channel of a bit-field pixel, scaled to 0..255 with rounding.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;

  // shift counts the zero bits below the mask and max is the mask shifted down; the loop runs only
  // for a non-zero mask, so it ends.
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  uint8_t operator()(uint32_t px) const {
    if (!max) return 0;
    const uint64_t v = (px & mask) >> shift;
    // A 5-bit channel has mask 0x7C00, shift 10 and max 31; a value of 16 becomes (4080 + 15) / 31
    // = 132. A max of 255 needs no scaling.
    return static_cast<uint8_t>(max == 255 ? v : (v * 255 + max / 2) / max);
  }
};

struct Palette {
  std::array<uint8_t, 256 * 3> bgr{};  // missing entries stay black
};

struct Header {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kBiRgb;
  uint32_t masks[3] = {};
  uint64_t dataOffset = 0;  // absolute
  uint32_t sizeImage = 0;
  uint32_t fileSize = 0;
};

FileResult Fail(const std::string& what, const std::string& detail) {
  return FileResult::Fail(FileErrorText("Read bitmap", what, detail));
}

FileResult ParseHeader(ByteSource& src, uint64_t start, Header& h, Palette& pal,
                       const std::string& what) {
  // 14 bytes of file header plus the 4-byte info header size that follows them.
  uint8_t fh[18];
  if (!src.ReadAt(start, fh, sizeof fh)) return Fail(what, "too short for a bitmap file");
  if (fh[0] != 'B' || fh[1] != 'M') return Fail(what, "no bitmap file signature");
  h.fileSize = GetLE32(fh + 2);
  const uint32_t offBits = GetLE32(fh + 10);
  const uint32_t infoSize = GetLE32(fh + 14);
  // Accepted sizes are 12, the OS/2 1.x header, or 16 up to 1 MiB.
  if (infoSize < 12 || (infoSize > 12 && infoSize < 16) || infoSize > (1u << 20))
    return Fail(what, "unknown info header size " + std::to_string(infoSize));
  // The whole declared header must lie in the source, but only its first 124 bytes are read; the
  // rest is ignored.
  if (!src.Contains(start + 14, infoSize)) return Fail(what, "the info header is truncated");
  uint8_t info[124] = {};
  if (!src.ReadAt(start + 14, info, std::min<uint32_t>(infoSize, sizeof info)))
    return Fail(what, "the info header cannot be read");

  uint32_t clrUsed = 0;
  size_t entrySize = 4;
  // Sizes 16 to 39 are taken as OS/2 2.x headers.
  const bool os2v2 = infoSize >= 16 && infoSize < 40;
  if (infoSize == 12) {  // OS/2 1.x core header: unsigned 16-bit sizes, 3-byte palette entries
    h.width = GetLE16(info + 4);
    h.height = GetLE16(info + 6);
    h.bpp = GetLE16(info + 10);
    entrySize = 3;
  } else {
    h.width = static_cast<int32_t>(GetLE32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(GetLE32(info + 8));
    // INT32_MIN has no positive counterpart, so it cannot be flipped for a top-down picture.
    if (rawHeight == INT32_MIN) return Fail(what, "invalid height");
    h.topDown = rawHeight < 0;
    h.height = rawHeight < 0 ? -rawHeight : rawHeight;
    h.bpp = GetLE16(info + 14);
    h.compression = GetLE32(info + 16);
    h.sizeImage = GetLE32(info + 20);
    clrUsed = GetLE32(info + 32);
    // In OS/2 2.x headers, including the 64-byte one, codes 3 and 4 mean Huffman and RLE24 rather
    // than bit fields and JPEG.
    if ((os2v2 || infoSize == 64) && (h.compression == 3 || h.compression == 4))
      return Fail(what, "OS/2 Huffman and RLE24 compression are not supported");
  }
  uint64_t after = start + 14 + infoSize;  // palette or masks follow the info header

  if (h.compression == kBiJpeg || h.compression == kBiPng)
    return Fail(what, "bitmaps with embedded JPEG or PNG data are not supported");
  if (h.compression > kBiAlphaBitfields)
    return Fail(what, "unknown compression " + std::to_string(h.compression));
  const bool bitfields = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
  switch (h.bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return Fail(what, "unsupported bit count " + std::to_string(h.bpp));
  }
  // RLE8 requires 8 bits per pixel, RLE4 requires 4, and bit fields require 16 or 32.
  if ((h.compression == kBiRle8 && h.bpp != 8) || (h.compression == kBiRle4 && h.bpp != 4) ||
      (bitfields && h.bpp != 16 && h.bpp != 32))
    return Fail(what, "compression " + std::to_string(h.compression) + " does not fit " +
                          std::to_string(h.bpp) + " bits per pixel");
  if (h.topDown && (h.compression == kBiRle8 || h.compression == kBiRle4)) {
    // Not allowed by the format, but harmless: decode as stated.
  }

  if (bitfields) {
    // Headers of 52 bytes or more carry the masks inside them; shorter ones are followed by 12
    // bytes of masks, or 16 when an alpha mask comes too.
    if (infoSize >= 52) {
      h.masks[0] = GetLE32(info + 40), h.masks[1] = GetLE32(info + 44),
      h.masks[2] = GetLE32(info + 48);
    } else {
      uint8_t m[12];
      if (!src.ReadAt(after, m, sizeof m)) return Fail(what, "the colour masks are truncated");
      h.masks[0] = GetLE32(m), h.masks[1] = GetLE32(m + 4), h.masks[2] = GetLE32(m + 8);
      after += h.compression == kBiAlphaBitfields ? 16 : 12;
    }
  } else if (h.bpp == 16) {
    // The defaults without bit fields are 5-5-5 for 16 bits and 8-8-8 for 32 bits.
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.bpp == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }

  if (h.width <= 0) return Fail(what, "invalid width " + std::to_string(h.width));
  if (const std::string why = CheckImageSize(h.width, h.height); !why.empty())
    return Fail(what, why);

  // offBits is counted from the start of this bitmap and must point past both headers.
  if (offBits < 14 + static_cast<uint64_t>(infoSize))
    return Fail(what, "the pixel data offset points into the header");
  h.dataOffset = start + offBits;
  if (h.dataOffset >= src.Size()) return Fail(what, "the pixel data offset lies past the end");

  if (h.bpp <= 8) {
    // clrUsed 0 means the full 2^bpp entries, and the count is capped at 256 and at the bytes
    // left. For example, 8 bits with 600 bytes left and 4-byte entries gives min(256, 150) = 150.
    uint64_t count = clrUsed == 0 ? (1u << h.bpp) : std::min<uint32_t>(clrUsed, 256);
    // Entries that are missing from the file stay black.
    if (after < src.Size())
      count = std::min<uint64_t>(count, (src.Size() - after) / entrySize);
    else
      count = 0;
    uint8_t raw[256 * 4];
    if (count && !src.ReadAt(after, raw, count * entrySize))
      return Fail(what, "the palette cannot be read");
    // Only the first three bytes of each entry, blue, green and red, are kept; a fourth byte is
    // skipped.
    for (uint64_t i = 0; i < count; ++i) std::memcpy(&pal.bgr[3 * i], raw + i * entrySize, 3);
  }
  return {};
}

// "" when the picture was allocated, else why not.
std::string Allocate(Bitmap& out, int32_t w, int32_t h) {
  // ReservePicture can refuse before any memory is touched, and the HasPixels check below catches
  // an allocation that did not throw.
  if (std::string why = ReservePicture(w, h); !why.empty()) return why;
  try {
    out.SetPixelFormat(PixelFormat::Bit24);
    out.SetSize(w, h);
  } catch (const std::bad_alloc&) {
    out.Release();
    return "not enough memory for the picture";
  }
  return out.HasPixels() ? "" : "not enough memory for the picture";
}

// Walks an RLE stream without drawing: true when it reaches its end-of-bitmap
// mark or the last row, false when the data stops short (a truncated file).
// Nothing is allocated for a picture whose stream cannot hold it.
bool RleStreamIsComplete(const std::vector<uint8_t>& d, bool rle4, int32_t height) {
  // r counts finished rows, so reaching height - 1 means the last row has begun. The parsing
  // mirrors ReadRle's loop.
  int64_t r = 0;
  size_t i = 0;
  while (i + 1 < d.size()) {
    if (r >= height - 1) return true;
    const uint8_t c = d[i], v = d[i + 1];
    i += 2;
    if (c > 0) continue;
    if (v == 0) {
      ++r;
    } else if (v == 1) {
      return true;
    } else if (v == 2) {
      if (i + 1 >= d.size()) return false;
      r += d[i + 1];
      i += 2;
    } else {
      const size_t bytes = rle4 ? (v + 1u) / 2 : v;
      if (i + bytes > d.size()) return false;
      // Absolute runs are padded to an even length: an RLE4 run of 5 pixels takes 3 bytes and
      // advances by 4.
      i += (bytes + 1) & ~size_t{1};
    }
  }
  return r >= height - 1;
}

// Converts one file row (not 24-bit) to blue, green, red.
void ConvertRow(const Header& h, const Palette& pal, const Channel ch[3], const uint8_t* in,
                uint8_t* out) {
  const int32_t w = h.width;
  switch (h.bpp) {
    case 1:
      for (int32_t x = 0; x < w; ++x)
        std::memcpy(out + 3 * x, &pal.bgr[3 * ((in[x >> 3] >> (7 - (x & 7))) & 1)], 3);
      return;
    case 4:
      for (int32_t x = 0; x < w; ++x) {
        // An even x takes the high nibble.
        const int idx = (x & 1) ? (in[x >> 1] & 15) : (in[x >> 1] >> 4);
        std::memcpy(out + 3 * x, &pal.bgr[3 * idx], 3);
      }
      return;
    case 8:
      for (int32_t x = 0; x < w; ++x) std::memcpy(out + 3 * x, &pal.bgr[3 * in[x]], 3);
      return;
    case 16:
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t px = GetLE16(in + 2 * x);
        // ch[0] is red, so blue is stored first to match the bitmap's byte order.
        out[3 * x] = ch[2](px), out[3 * x + 1] = ch[1](px), out[3 * x + 2] = ch[0](px);
      }
      return;
    case 32:
      // With the default masks, the file's first three bytes are already blue, green and red, and
      // the fourth is dropped.
      if (h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF) {
        for (int32_t x = 0; x < w; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
        return;
      }
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t px = GetLE32(in + 4 * x);
        out[3 * x] = ch[2](px), out[3 * x + 1] = ch[1](px), out[3 * x + 2] = ch[0](px);
      }
      return;
  }
}

FileResult ReadUncompressed(ByteSource& src, const Header& h, const Palette& pal, Bitmap& out,
                            const std::string& what) {
  const uint64_t w = static_cast<uint64_t>(h.width);
  // Rows are padded to 4 bytes. A 10-pixel row at 24 bits is 240 bits, giving a stride of 32 bytes
  // with 30 bytes of data, so the need is 32 * (height - 1) + 30.
  const uint64_t fileStride = (w * h.bpp + 31) / 32 * 4;
  const uint64_t lastRow = (w * h.bpp + 7) / 8;  // the last row may lack its padding
  const uint64_t need = fileStride * (static_cast<uint64_t>(h.height) - 1) + lastRow;
  if (!src.Contains(h.dataOffset, need))
    return Fail(what, "the pixel data is truncated (" + std::to_string(need) + " bytes expected)");
  if (const std::string why = Allocate(out, h.width, h.height); !why.empty())
    return Fail(what, why);

  auto rowFor = [&](int32_t fileRow) {
    // Without topDown, file row 0 is the bottom row of the picture.
    return out.ScanLine(h.topDown ? fileRow : h.height - 1 - fileRow);
  };
  const uint64_t lastOffset = h.dataOffset + fileStride * static_cast<uint64_t>(h.height - 1);
  // The last row is read only as far as the source reaches, so a file cut at the end of the pixel
  // data still loads.
  const size_t lastBytes = static_cast<size_t>(std::min(fileStride, src.Size() - lastOffset));

  if (h.bpp == 24) {
    // The file's rows have the bitmap's layout: read them straight into place,
    // in row bands on both cores (fresh pages fault in faster in parallel).
    std::vector<uint8_t*> rows(static_cast<size_t>(h.height));
    for (int32_t r = 0; r < h.height; ++r) rows[static_cast<size_t>(r)] = rowFor(r);
    std::atomic<bool> ok{true};
    ParallelRows(h.height, static_cast<int64_t>(fileStride), [&](int32_t begin, int32_t end) {
      // Each band reads its full rows at the file stride, and the band holding the last row reads
      // that row separately with lastBytes. A failure in any band clears the shared flag.
      const int32_t full = std::min(end, h.height - 1);  // rows with their padding
      bool good =
          full <= begin ||
          src.ReadSpansAt(h.dataOffset + fileStride * static_cast<uint64_t>(begin),
                          rows.data() + begin, static_cast<size_t>(full - begin), fileStride);
      if (end == h.height) good = good && src.ReadAt(lastOffset, rows.back(), lastBytes);
      if (!good) ok = false;
    });
    if (!ok) return Fail(what, "the pixel data cannot be read");
    return {};
  }
  const Channel ch[3] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2])};
  // Other depths go one row at a time through a buffer and ConvertRow.
  std::vector<uint8_t> buf(static_cast<size_t>(fileStride));
  for (int32_t r = 0; r < h.height; ++r) {
    const bool last = r == h.height - 1;
    const uint64_t off = h.dataOffset + fileStride * static_cast<uint64_t>(r);
    if (!src.ReadAt(off, buf.data(), last ? lastBytes : buf.size()))
      return Fail(what, "the pixel data cannot be read");
    ConvertRow(h, pal, ch, buf.data(), rowFor(r));
  }
  return {};
}

FileResult ReadRle(ByteSource& src, const Header& h, const Palette& pal, Bitmap& out,
                   const std::string& what) {
  // The compressed data runs from dataOffset to the end of the source, or to sizeImage when that
  // is set and smaller.
  uint64_t n = src.Size() - h.dataOffset;
  if (h.sizeImage != 0 && h.sizeImage < n) n = h.sizeImage;
  std::vector<uint8_t> d;
  try {
    d.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return Fail(what, "not enough memory for the compressed data");
  }
  if (!src.ReadAt(h.dataOffset, d.data(), d.size()))
    return Fail(what, "the compressed data cannot be read");
  // The check comes before Allocate, so a truncated stream never reserves the picture.
  if (!RleStreamIsComplete(d, h.compression == kBiRle4, h.height))
    return Fail(what, "the compressed data ends before the last row (truncated)");
  if (const std::string why = Allocate(out, h.width, h.height); !why.empty())
    return Fail(what, why);
  // Pixels the stream skips (deltas, early ends) take palette entry 0.
  for (int32_t y = 0; y < h.height; ++y) {
    uint8_t* row = out.ScanLine(y);
    for (int32_t x = 0; x < h.width; ++x) std::memcpy(row + 3 * x, &pal.bgr[0], 3);
  }
  const bool rle4 = h.compression == kBiRle4;
  int64_t x = 0, r = 0;  // r counts file rows (bottom-up unless topDown)
  auto put = [&](int idx) {
    // Pixels beyond the width or height are dropped, but x still advances so that later pixels
    // keep their places.
    if (x < h.width && r < h.height) {
      uint8_t* row = out.ScanLine(static_cast<int32_t>(h.topDown ? r : h.height - 1 - r));
      std::memcpy(row + 3 * x, &pal.bgr[3 * idx], 3);
    }
    ++x;
  };
  size_t i = 0;
  while (i + 1 < d.size() && r < h.height) {
    const uint8_t c = d[i], v = d[i + 1];
    i += 2;
    if (c > 0) {  // a run
      // An RLE4 run alternates its byte's high and low nibbles, starting with the high one.
      for (int k = 0; k < c; ++k) put(rle4 ? ((k & 1) ? (v & 15) : (v >> 4)) : v);
      continue;
    }
    if (v == 0) {  // end of line
      x = 0;
      ++r;
    } else if (v == 1) {  // end of bitmap
      break;
    } else if (v == 2) {  // delta
      // A delta or absolute run that is cut short ends decoding, and the pixels not yet written
      // keep entry 0.
      if (i + 1 >= d.size()) break;
      x += d[i];
      r += d[i + 1];
      i += 2;
    } else {  // absolute run of v pixels, padded to a 16-bit boundary
      const size_t bytes = rle4 ? (v + 1u) / 2 : v;
      if (i + bytes > d.size()) break;
      for (int k = 0; k < v; ++k)
        put(rle4 ? ((k & 1) ? (d[i + k / 2] & 15) : (d[i + k / 2] >> 4)) : d[i + k]);
      i += (bytes + 1) & ~size_t{1};
    }
  }
  return {};
}

}  // namespace

bool LooksLikeBmp(const uint8_t* head, size_t n) {
  if (n < 18 || head[0] != 'B' || head[1] != 'M') return false;
  // A quick check of the first bytes that accepts info sizes of 12 or 16 to 124, fewer than
  // ParseHeader allows.
  const uint32_t infoSize = GetLE32(head + 14);
  return infoSize == 12 || (infoSize >= 16 && infoSize <= 124);
}

FileResult ReadBmp(ByteSource& src, uint64_t start, Bitmap& out, const std::string& what) {
  Header h;
  Palette pal;
  FileResult r = ParseHeader(src, start, h, pal, what);
  if (r) {
    r = (h.compression == kBiRle8 || h.compression == kBiRle4)
            ? ReadRle(src, h, pal, out, what)
            : ReadUncompressed(src, h, pal, out, what);
  }
  // On failure no partly filled picture is left in the output.
  if (!r) out.Release();
  return r;
}

uint64_t BmpStreamSize(const Bitmap& b) {
  // The header plus each row at the padded 24-bit stride.
  return kBmpHeaderSize +
         RowStride(b.Width(), PixelFormat::Bit24) * static_cast<uint64_t>(b.Height());
}

void EncodeBmpHeader(const Bitmap& b, uint8_t hdr[kBmpHeaderSize]) {
  // Fields not set below stay zero, which includes compression 0, no compression.
  std::memset(hdr, 0, kBmpHeaderSize);
  const uint64_t dataSize = BmpStreamSize(b) - kBmpHeaderSize;
  hdr[0] = 'B', hdr[1] = 'M';
  PutLE32(hdr + 2, static_cast<uint32_t>(dataSize + kBmpHeaderSize));
  PutLE32(hdr + 10, kBmpHeaderSize);
  PutLE32(hdr + 14, 40);
  PutLE32(hdr + 18, static_cast<uint32_t>(b.Width()));
  PutLE32(hdr + 22, static_cast<uint32_t>(b.Height()));  // positive: bottom-up rows
  PutLE16(hdr + 26, 1);
  PutLE16(hdr + 28, 24);
  PutLE32(hdr + 34, static_cast<uint32_t>(dataSize));
}

FileResult WriteBmp(int fd, uint64_t offset, const Bitmap& b, const std::string& what) {
  auto fail = [&](const std::string& d) {
    return FileResult::Fail(FileErrorText("Write bitmap", what, d));
  };
  if (!b.HasPixels()) return fail("the bitmap is empty");
  // The size fields in the header are 32-bit.
  if (BmpStreamSize(b) > UINT32_MAX) return fail("the picture is too large for a bitmap file");
  Bitmap converted;  // layers are 24-bit; others are rare
  const Bitmap* src = &As24Bit(b, converted);
  uint8_t hdr[kBmpHeaderSize];
  EncodeBmpHeader(*src, hdr);
  if (!WriteAllAt(fd, offset, hdr, sizeof hdr)) return fail(std::strerror(errno));
  std::vector<const uint8_t*> rows(static_cast<size_t>(src->Height()));
  // Pointers run from the bottom scan line up, matching the positive height in the header.
  for (int32_t y = 0; y < src->Height(); ++y)
    rows[static_cast<size_t>(y)] = src->ScanLine(src->Height() - 1 - y);
  if (!WriteSpansAt(fd, offset + kBmpHeaderSize, rows.data(), rows.size(), src->Stride()))
    return fail(std::strerror(errno));
  return {};
}

}  // namespace tv
