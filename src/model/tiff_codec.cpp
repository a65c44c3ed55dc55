/*
 * Decodes a TIFF held in memory into a 24-bit bitmap through libtiff. ReadTiff opens the buffer
 * through client callbacks that read and seek within an Input cursor, and sends libtiff's errors
 * into that Input's error string. Decode then uses libtiff's RGBA image interface to fetch rows
 * top row first and converts each row to blue, green, red. On any failure the output bitmap is
 * released and the message is the first libtiff error or a fixed reason.
 */
#include "model/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "model/image_limits.h"

namespace tv {

namespace {

struct Input {
  const uint8_t* data;
  uint64_t size;
  uint64_t pos;
  std::string error;
};

tmsize_t ReadProc(thandle_t h, void* dst, tmsize_t n) {
  auto* in = static_cast<Input*>(h);
  // Reading at or past the end gives 0 bytes, which libtiff takes as a short read.
  if (n <= 0 || in->pos >= in->size) return 0;
  const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), in->size - in->pos);
  std::memcpy(dst, in->data + in->pos, take);
  in->pos += take;
  return static_cast<tmsize_t>(take);
}
// The handle is opened read-only, so every write reports nothing written.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* in = static_cast<Input*>(h);
  // Any whence other than SEEK_CUR or SEEK_END counts from the start, as SEEK_SET does.
  uint64_t base = whence == SEEK_CUR ? in->pos : whence == SEEK_END ? in->size : 0;
  in->pos = base + off;  // past the end reads nothing
  return in->pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<Input*>(h)->size; }
// Returning 0 refuses mapping, so libtiff reads through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* in = static_cast<Input*>(user);
  // Only the first message is kept; vsnprintf cuts it to 511 characters.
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

std::string Decode(TIFF* tif, Input& in, Bitmap& out) {
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(tif, emsg)) return emsg;
  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, tif, 0, emsg)) return emsg;
  struct End {
    TIFFRGBAImage* i;
    ~End() { TIFFRGBAImageEnd(i); }
  } end{&img};
  const uint32_t w = img.width, h = img.height;
  // The size is refused before the raster or the bitmap is allocated.
  if (std::string why = CheckImageSize(w, h); !why.empty()) return why;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  // Top-left pictures are fetched in bands of rows; others in one piece so
  // that libtiff can turn them.
  const uint32_t band = orientation == ORIENTATION_TOPLEFT ? std::min<uint32_t>(h, 64) : h;
  std::vector<uint32_t> raster;
  try {
    // The catch covers both the raster buffer and the bitmap's sizing.
    raster.resize(static_cast<size_t>(w) * band);
    out.SetPixelFormat(PixelFormat::Bit24);
    out.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  } catch (const std::bad_alloc&) {
    return "not enough memory for the picture";
  }
  // Rows are asked for top row first, whatever the stored orientation, so row y lands on
  // ScanLine(y).
  img.req_orientation = ORIENTATION_TOPLEFT;
  // Example: h = 1000 with top-left orientation gives band 64, so 16 passes: fifteen of 64 rows
  // and a last one of 1000 - 960 = 40 rows.
  for (uint32_t y = 0; y < h; y += band) {
    const uint32_t rows = std::min(band, h - y);
    img.row_offset = static_cast<int>(y);
    img.col_offset = 0;
    // A failure returns libtiff's first reported error if there is one, else a fixed reason.
    if (!TIFFRGBAImageGet(&img, raster.data(), w, rows))
      return in.error.empty() ? std::string("the pixel data cannot be read") : in.error;
    for (uint32_t r = 0; r < rows; ++r)
      ToBgr(raster.data() + static_cast<size_t>(r) * w, out.ScanLine(static_cast<int32_t>(y + r)), w);
  }
  return "";
}

}  // namespace

bool LooksLikeTiff(const uint8_t* head, size_t n) {
  // Classic TIFF (42) or BigTIFF (43) in little-endian ("II") or big-endian ("MM") byte order.
  return n >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                    (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)));
}

FileResult ReadTiff(const uint8_t* data, size_t size, Bitmap& out, const std::string& path) {
  Input in{data, size, 0, {}};
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, &in);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, &in);
  // No single allocation inside libtiff beyond what the largest legal picture needs.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(std::min<uint64_t>(MaxImagePixels() * 8, INT64_MAX / 2)));
  TIFF* tif = TIFFClientOpenExt("memory", "rm", &in, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc, opts);
  // The options are only needed while opening and are freed at once.
  TIFFOpenOptionsFree(opts);
  std::string why;
  if (!tif) {
    why = in.error.empty() ? "not a readable TIFF file" : in.error;
  } else {
    why = Decode(tif, in, out);
    TIFFClose(tif);
  }
  if (why.empty()) return {};
  // No partly decoded picture is left in the caller's bitmap.
  out.Release();
  return FileResult::Fail(FileErrorText("Read TIFF", path, why));
}

}  // namespace tv
