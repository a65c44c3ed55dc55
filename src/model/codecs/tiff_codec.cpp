#include "model/codecs/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "model/codecs/picture_extras.h"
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

// Grey or RGB, 8 or 16 bits, with or without an alpha sample, in one plane
// or one plane per sample: read by strips or scanlines (each strip decoded
// once), 16-bit samples rounded. The orientation is FinishPicture's.
struct PlainLayout {
  int colours = 0;   // 1 (grey) or 3 (RGB); 0: not a plain layout
  int samples = 0;   // samples per pixel, colours and extra ones
  int alphaAt = -1;  // the alpha sample's index, -1 when none
  bool premultiplied = false;
  bool planar = false;
  int bits = 8;
};

PlainLayout PlainLayoutOf(TIFF* tif) {
  uint16_t photometric = 0, spp = 1, bps = 1, planar = PLANARCONFIG_CONTIG;
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  PlainLayout l;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return l;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  uint16_t format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  if (TIFFIsTiled(tif) || format != SAMPLEFORMAT_UINT || (bps != 8 && bps != 16) ||
      (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE))
    return l;
  const int colours = photometric == PHOTOMETRIC_RGB          ? 3
                      : photometric == PHOTOMETRIC_MINISBLACK ? 1
                                                              : 0;
  if (colours == 0 || extraCount > 1 || spp != colours + extraCount || (extraCount && !extra))
    return l;
  l.colours = colours;
  l.samples = spp;
  l.planar = planar == PLANARCONFIG_SEPARATE;
  l.bits = bps;
  // An unspecified extra sample is not transparency; it is skipped.
  if (extraCount == 1 &&
      (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA)) {
    l.alphaAt = colours;
    l.premultiplied = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  return l;
}

// Sample `s` of pixel x in a row of interleaved samples (8 or 16 bits).
inline uint32_t SampleAt(const uint8_t* row, uint32_t x, int s, const PlainLayout& l) {
  const size_t i = size_t{x} * static_cast<size_t>(l.samples) + static_cast<size_t>(s);
  if (l.bits == 8) return row[i];
  uint16_t v;
  std::memcpy(&v, row + 2 * i, 2);  // libtiff swabs to native order
  return v;
}

// One row of interleaved samples to blue, green, red (and alpha). A
// premultiplied colour is divided by its alpha first, so that the mask
// does the covering: c * max / a, rounded, at the file's depth.
void PlainRowToBgr(const uint8_t* in, uint8_t* row, uint8_t* alpha, uint32_t w,
                   const PlainLayout& l) {
  if (l.bits == 8 && l.samples == 3 && l.colours == 3) {
    for (uint32_t x = 0; x < w; ++x, in += 3)
      row[3 * x] = in[2], row[3 * x + 1] = in[1], row[3 * x + 2] = in[0];
    return;
  }
  if (l.bits == 8 && l.samples == 1) {
    for (uint32_t x = 0; x < w; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = in[x];
    return;
  }
  const uint32_t max = l.bits == 8 ? 255 : 65535;
  const auto to8 = [&](uint32_t v) {
    return l.bits == 8 ? static_cast<uint8_t>(v) : Round16(static_cast<uint16_t>(v));
  };
  for (uint32_t x = 0; x < w; ++x, row += 3) {
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) c[i] = SampleAt(in, x, l.colours == 3 ? i : 0, l);
    if (l.alphaAt >= 0) {
      const uint32_t a = SampleAt(in, x, l.alphaAt, l);
      if (l.premultiplied && a != 0 && a != max)
        for (uint32_t& v : c) v = std::min<uint32_t>(max, (uint64_t{v} * max + a / 2) / a);
      if (alpha) alpha[x] = to8(a);
    }
    row[0] = to8(c[2]), row[1] = to8(c[1]), row[2] = to8(c[0]);
  }
}

// Strips of moderate size are decoded whole (one call each); a strip larger
// than this is read by scanlines, which decode it once, a row at a time.
constexpr uint64_t kWholeStripBytes = 16u << 20;

// Rows [y, y + rows) of every plane, one strip each, interleaved into
// `pixels` (one row of all samples after another).
std::string ReadPlanes(TIFF* tif, Input& in, const PlainLayout& l, uint32_t w, uint32_t y,
                       uint32_t rows, std::vector<uint8_t>& plane, std::vector<uint8_t>& pixels) {
  const size_t bytes = static_cast<size_t>(l.bits / 8);
  const size_t planeRow = size_t{w} * bytes, pixelRow = planeRow * static_cast<size_t>(l.samples);
  for (int s = 0; s < l.samples; ++s) {
    const tmsize_t want = static_cast<tmsize_t>(planeRow * rows);
    const tmsize_t got = TIFFReadEncodedStrip(
        tif, TIFFComputeStrip(tif, y, static_cast<uint16_t>(s)), plane.data(), want);
    if (got != want || !in.error.empty()) return ReadFailure(in);
    for (uint32_t r = 0; r < rows; ++r)
      for (uint32_t x = 0; x < w; ++x)
        std::memcpy(pixels.data() + r * pixelRow + (size_t{x} * l.samples + s) * bytes,
                    plane.data() + r * planeRow + size_t{x} * bytes, bytes);
  }
  return "";
}

std::string DecodePlain(TIFF* tif, Input& in, Bitmap& out, uint32_t w, uint32_t h,
                        const PlainLayout& l, Bitmap* alpha) {
  uint32_t rowsPerStrip = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, h);
  const uint64_t rowBytes = uint64_t{w} * static_cast<uint64_t>(l.samples) * (l.bits / 8);
  const uint64_t planeRowBytes = l.planar ? uint64_t{w} * (l.bits / 8) : rowBytes;
  if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) != planeRowBytes)
    return "unexpected scanline size";
  // Planes are read a strip at a time: by scanlines, each switch between
  // planes would decode a compressed strip again from its start.
  const bool wholeStrips = l.planar || rowBytes * rowsPerStrip <= kWholeStripBytes;
  const uint32_t chunkRows = wholeStrips ? rowsPerStrip : 1;
  std::string why;
  if (l.planar) {
    why = FitsDecodeBudget((rowBytes + planeRowBytes) * rowsPerStrip);
    if (!why.empty()) return why;
  }
  std::vector<uint8_t> buf, plane, alphaRow;
  try {
    buf.resize(static_cast<size_t>(rowBytes * chunkRows));
    if (l.planar) plane.resize(static_cast<size_t>(planeRowBytes * chunkRows));
    if (alpha && l.alphaAt >= 0) alphaRow.resize(w);
  } catch (const std::bad_alloc&) {
    return "not enough memory for the picture";
  }
  if (!Allocate(out, w, h, why)) return why;
  AlphaCollector collect(alpha ? *alpha : out, static_cast<int32_t>(w), static_cast<int32_t>(h));
  uint8_t* alphaOut = alphaRow.empty() ? nullptr : alphaRow.data();
  for (uint32_t y = 0; y < h; y += chunkRows) {
    const uint32_t rows = std::min(chunkRows, h - y);
    if (l.planar) {
      why = ReadPlanes(tif, in, l, w, y, rows, plane, buf);
      if (!why.empty()) return why;
    } else if (!wholeStrips) {
      if (TIFFReadScanline(tif, buf.data(), y, 0) < 0 || !in.error.empty()) return ReadFailure(in);
    } else {
      const tmsize_t want = static_cast<tmsize_t>(rowBytes * rows);
      const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), buf.data(), want);
      if (got != want || !in.error.empty()) return ReadFailure(in);
    }
    for (uint32_t r = 0; r < rows; ++r) {
      PlainRowToBgr(buf.data() + r * rowBytes, out.ScanLine(static_cast<int32_t>(y + r)), alphaOut,
                    w, l);
      if (alphaOut) {
        why = collect.Row(static_cast<int32_t>(y + r), alphaOut, 1);
        if (!why.empty()) return why;
      }
    }
  }
  if (alphaOut) collect.Done();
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
    // Pictures stored turned in one piece, as stored (FinishPicture turns
    // them, all eight ways; libtiff's own turning knows only four).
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
    img.req_orientation = orientation;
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

void CollectTags(TIFF* tif, PictureExtras& extras) {
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  extras.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  uint32_t size = 0;
  void* profile = nullptr;
  uint16_t photometric = 0;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  // Only for pixels in RGB or grey; libtiff has turned other spaces into RGB.
  if ((photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK) &&
      TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &profile) && profile && size > 0)
    extras.icc.assign(static_cast<const uint8_t*>(profile),
                      static_cast<const uint8_t*>(profile) + size);
}

std::string Decode(TIFF* tif, Input& in, Bitmap& out, PictureExtras* extras) {
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (std::string why = CheckImageSize(w, h); !why.empty()) return why;
  if (extras) CollectTags(tif, *extras);
  Bitmap* alpha = extras && extras->wantAlpha ? &extras->alpha : nullptr;
  if (const PlainLayout l = PlainLayoutOf(tif); l.colours != 0)
    return DecodePlain(tif, in, out, w, h, l, alpha);
  return DecodeRgba(tif, in, out);
}

}  // namespace

bool LooksLikeTiff(const uint8_t* head, size_t n) {
  return n >= 4 &&
         ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
          (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)));
}

FileResult ReadTiff(const uint8_t* data, size_t size, Bitmap& out, const std::string& path,
                    PictureExtras* extras) {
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
    why = Decode(tif, in, out, extras);
    TIFFClose(tif);
  }
  if (why.empty()) return {};
  out.Release();
  if (extras) extras->alpha.Release();
  return FileResult::Fail(FileErrorText("Read TIFF", path, why));
}

}  // namespace tv
