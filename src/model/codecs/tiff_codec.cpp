#include "model/codecs/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "model/io/byte_source.h"
#include "model/io/decode_budget.h"
#include "model/io/image_limits.h"

namespace tv {

namespace {

struct Input {
  MemoryCursor cursor;
  std::string error;
};

tmsize_t ReadProc(thandle_t h, void* dst, tmsize_t n) {
  if (n <= 0) return 0;
  return static_cast<tmsize_t>(static_cast<Input*>(h)->cursor.Read(dst, static_cast<size_t>(n)));
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  return static_cast<Input*>(h)->cursor.Seek(static_cast<int64_t>(off), whence);
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<Input*>(h)->cursor.size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* in = static_cast<Input*>(user);
  if (in->error.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    in->error = module && *module ? std::string(module) + ": " + buf : std::string(buf);
  }
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Packed ABGR words (libtiff's RGBA raster) to blue, green, red.
void ToBgr(const uint32_t* in, uint8_t* out, uint32_t w) {
  for (uint32_t x = 0; x < w; ++x, out += 3) {
    out[0] = static_cast<uint8_t>(TIFFGetB(in[x]));
    out[1] = static_cast<uint8_t>(TIFFGetG(in[x]));
    out[2] = static_cast<uint8_t>(TIFFGetR(in[x]));
  }
}

// 16-bit samples to 8 bits, rounded to nearest: v * 255 / 65535.
inline uint8_t Round16(uint16_t v) {
  return static_cast<uint8_t>((uint32_t{v} * 255 + 32767) / 65535);
}

std::string ReadFailure(const Input& in) {
  if (in.error.empty()) return "the pixel data cannot be read";
  // zlib gives no text for data that ends early.
  if (in.error.size() >= 2 && in.error.compare(in.error.size() - 2, 2, ": ") == 0)
    return in.error + "the compressed data is damaged or ends early";
  return in.error;
}

bool Allocate(Bitmap& out, uint32_t w, uint32_t h, std::string& why) {
  why = ReservePicture(w, h);
  if (!why.empty()) return false;
  try {
    out.SetPixelFormat(PixelFormat::Bit24);
    out.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  } catch (const std::bad_alloc&) {
    why = "not enough memory for the picture";
    return false;
  }
  return true;
}

// Grey or RGB, 8 or 16 bits, one plane, top row first: read by strips or
// scanlines, which decode each strip once whatever its height.
bool IsPlainLayout(TIFF* tif) {
  uint16_t photometric = 0, spp = 1, bps = 1, planar = PLANARCONFIG_CONTIG,
           orientation = ORIENTATION_TOPLEFT;
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  uint16_t format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  if (TIFFIsTiled(tif) || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT ||
      format != SAMPLEFORMAT_UINT || extraCount != 0 || (bps != 8 && bps != 16))
    return false;
  return (photometric == PHOTOMETRIC_RGB && spp == 3) ||
         (photometric == PHOTOMETRIC_MINISBLACK && spp == 1);
}

// One row of file samples to blue, green, red.
void PlainRowToBgr(const uint8_t* in, uint8_t* row, uint32_t w, int spp, int bps) {
  if (bps == 8) {
    if (spp == 3)
      for (uint32_t x = 0; x < w; ++x, in += 3)
        row[3 * x] = in[2], row[3 * x + 1] = in[1], row[3 * x + 2] = in[0];
    else
      for (uint32_t x = 0; x < w; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = in[x];
    return;
  }
  const auto* p = reinterpret_cast<const uint16_t*>(in);  // libtiff swabs to native order
  if (spp == 3)
    for (uint32_t x = 0; x < w; ++x, p += 3)
      row[3 * x] = Round16(p[2]), row[3 * x + 1] = Round16(p[1]), row[3 * x + 2] = Round16(p[0]);
  else
    for (uint32_t x = 0; x < w; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = Round16(p[x]);
}

// Strips of moderate size are decoded whole (one call each); a strip larger
// than this is read by scanlines, which decode it once, a row at a time.
constexpr uint64_t kWholeStripBytes = 16u << 20;

std::string DecodePlain(TIFF* tif, Input& in, Bitmap& out, uint32_t w, uint32_t h) {
  uint16_t spp = 1, bps = 8;
  uint32_t rowsPerStrip = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, h);
  const uint64_t rowBytes = uint64_t{w} * spp * (bps / 8);
  if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) != rowBytes) return "unexpected scanline size";
  const bool wholeStrips = rowBytes * rowsPerStrip <= kWholeStripBytes;
  std::string why;
  std::vector<uint8_t> buf;
  try {
    buf.resize(static_cast<size_t>(wholeStrips ? rowBytes * rowsPerStrip : rowBytes));
  } catch (const std::bad_alloc&) {
    return "not enough memory for the picture";
  }
  if (!Allocate(out, w, h, why)) return why;
  if (!wholeStrips) {
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif, buf.data(), y, 0) < 0 || !in.error.empty()) return ReadFailure(in);
      PlainRowToBgr(buf.data(), out.ScanLine(static_cast<int32_t>(y)), w, spp, bps);
    }
    return "";
  }
  for (uint32_t y = 0; y < h; y += rowsPerStrip) {
    const uint32_t rows = std::min(rowsPerStrip, h - y);
    const tmsize_t want = static_cast<tmsize_t>(rowBytes * rows);
    const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), buf.data(), want);
    if (got != want || !in.error.empty()) return ReadFailure(in);
    for (uint32_t r = 0; r < rows; ++r)
      PlainRowToBgr(buf.data() + r * rowBytes, out.ScanLine(static_cast<int32_t>(y + r)), w, spp,
                    bps);
  }
  return "";
}

// Everything else through libtiff's RGBA interface, one strip or tile at a
// time (each decoded once), stopping at the first error.
std::string DecodeRgba(TIFF* tif, Input& in, Bitmap& out) {
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(tif, emsg)) return emsg;
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  std::string why = CheckImageSize(w, h);
  if (!why.empty()) return why;
  std::vector<uint32_t> raster;
  if (orientation != ORIENTATION_TOPLEFT) {
    // Turned pictures in one piece, so that libtiff can turn them.
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 1, emsg)) return emsg;
    struct End {
      TIFFRGBAImage* i;
      ~End() { TIFFRGBAImageEnd(i); }
    } end{&img};
    why = FitsDecodeBudget(uint64_t{w} * h * 4 + uint64_t{w} * h * 3);
    if (!why.empty()) return why;
    try {
      raster.resize(static_cast<size_t>(w) * h);
    } catch (const std::bad_alloc&) {
      return "not enough memory for the picture";
    }
    if (!Allocate(out, w, h, why)) return why;
    img.req_orientation = ORIENTATION_TOPLEFT;
    if (!TIFFRGBAImageGet(&img, raster.data(), w, h) || !in.error.empty()) return ReadFailure(in);
    for (uint32_t y = 0; y < h; ++y)
      ToBgr(raster.data() + static_cast<size_t>(y) * w, out.ScanLine(static_cast<int32_t>(y)), w);
    return "";
  }
  // The RGBA strip and tile reads fill their raster bottom row first.
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    if (tw == 0 || th == 0 || uint64_t{tw} * th > (uint64_t{1} << 28)) return "invalid tile size";
    why = FitsDecodeBudget(uint64_t{tw} * th * 4);
    if (!why.empty()) return why;
    try {
      raster.resize(static_cast<size_t>(tw) * th);
    } catch (const std::bad_alloc&) {
      return "not enough memory for the picture";
    }
    if (!Allocate(out, w, h, why)) return why;
    for (uint32_t ty = 0; ty < h; ty += th)
      for (uint32_t tx = 0; tx < w; tx += tw) {
        if (!TIFFReadRGBATileExt(tif, tx, ty, raster.data(), 1) || !in.error.empty())
          return ReadFailure(in);
        const uint32_t rows = std::min(th, h - ty), cols = std::min(tw, w - tx);
        for (uint32_t r = 0; r < rows; ++r)
          ToBgr(raster.data() + static_cast<size_t>(th - 1 - r) * tw,
                out.ScanLine(static_cast<int32_t>(ty + r)) + 3 * static_cast<size_t>(tx), cols);
      }
    return "";
  }
  uint32_t rowsPerStrip = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, h);
  why = FitsDecodeBudget(uint64_t{w} * rowsPerStrip * 4);
  if (!why.empty()) return why;
  try {
    raster.resize(static_cast<size_t>(w) * rowsPerStrip);
  } catch (const std::bad_alloc&) {
    return "not enough memory for the picture";
  }
  if (!Allocate(out, w, h, why)) return why;
  for (uint32_t y = 0; y < h; y += rowsPerStrip) {
    if (!TIFFReadRGBAStripExt(tif, y, raster.data(), 1) || !in.error.empty())
      return ReadFailure(in);
    const uint32_t rows = std::min(rowsPerStrip, h - y);
    for (uint32_t r = 0; r < rows; ++r)
      ToBgr(raster.data() + static_cast<size_t>(rows - 1 - r) * w,
            out.ScanLine(static_cast<int32_t>(y + r)), w);
  }
  return "";
}

std::string Decode(TIFF* tif, Input& in, Bitmap& out) {
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (std::string why = CheckImageSize(w, h); !why.empty()) return why;
  if (IsPlainLayout(tif)) return DecodePlain(tif, in, out, w, h);
  return DecodeRgba(tif, in, out);
}

}  // namespace

bool LooksLikeTiff(const uint8_t* head, size_t n) {
  return n >= 4 &&
         ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
          (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)));
}

FileResult ReadTiff(const uint8_t* data, size_t size, Bitmap& out, const std::string& path) {
  Input in{{data, size}, {}};
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &in);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &in);
  // No single allocation inside libtiff beyond what the largest legal picture needs.
  TIFFOpenOptionsSetMaxSingleMemAlloc(
      opts, static_cast<tmsize_t>(std::min<uint64_t>(MaxImagePixels() * 8, INT64_MAX / 2)));
  TIFF* tif = TIFFClientOpenExt("memory", "rm", &in, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  std::string why;
  if (!tif) {
    why = in.error.empty() ? "not a readable TIFF file" : in.error;
  } else {
    why = Decode(tif, in, out);
    TIFFClose(tif);
  }
  if (why.empty()) return {};
  out.Release();
  return FileResult::Fail(FileErrorText("Read TIFF", path, why));
}

}  // namespace tv
