/*
 * Encodes 24-bit pictures, whose rows are in blue, green, red order, into PNG or TIFF one band of
 * rows at a time. Both encoders follow the same sequence: the constructor writes the header,
 * WriteRows appends rows in order, and Finish completes the file and reports the first failure. An
 * error sets a failure flag, later rows are ignored, and Finish turns the recorded reason into its
 * result. PNG writes through the stdio stream, while TIFF writes at its own offsets through the
 * stream's descriptor via the TiffSink callbacks.
 */
#include "model/codecs/lossless_encoders.h"

#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "model/io/text_case.h"

namespace tv {

namespace {

// ---- PNG

class PngEncoder final : public RowEncoder {
 public:
  // libpng gets `this` as its error pointer, so OnError can store the message in this encoder
  // before jumping back; a failure here sets failed_, which turns every later WriteRows into a
  // no-op and is reported by Finish.
  PngEncoder(FILE* f, int32_t w, int32_t h) : f_(f), w_(w), h_(h) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
      failed_ = true;
      std::snprintf(message_, sizeof message_, "out of memory");
      return;
    }
    // Errors from the header calls below jump back here; this target is valid only while the
    // constructor runs, so WriteRows and Finish each arm their own.
    if (setjmp(png_jmpbuf(png_))) {
      failed_ = true;
      return;
    }
    png_init_io(png_, f_);
    // zlib's level 3: a batch of photographs is written four times as fast
    // as at the default 6, for files about a tenth larger.
    png_set_compression_level(png_, 3);
    // 8-bit samples in three channels with no palette or alpha, so the 24-bit rows are written as
    // they are.
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(w_), static_cast<png_uint_32>(h_), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png_, info_);
    // Rows arrive as blue, green, red, and libpng swaps each pixel while writing: bytes 10, 20, 30
    // are stored as 30, 20, 10.
    png_set_bgr(png_);
  }
  ~PngEncoder() override { png_destroy_write_struct(&png_, &info_); }

  void WriteRows(const Bitmap& b, int32_t y0, int32_t y1) override {
    if (failed_) return;
    // Re-armed on each call because the constructor's jump buffer belonged to a frame that has
    // already returned.
    if (setjmp(png_jmpbuf(png_))) {
      failed_ = true;
      return;
    }
    for (int32_t y = y0; y < y1; ++y) png_write_row(png_, const_cast<png_bytep>(b.ScanLine(y)));
    // Counted only after the whole band went out; Finish compares the total with the height.
    rows_ += y1 - y0;
  }

  FileResult Finish(const std::string& path) override {
    // The end of the file is written only for a complete picture; with rows missing the file is
    // left unfinished and reported.
    if (!failed_ && rows_ == h_) {
      if (setjmp(png_jmpbuf(png_)))
        failed_ = true;
      else
        png_write_end(png_, info_);
    }
    // Flushing pushes buffered bytes to the file, so a full disk shows up as a failed fflush or as
    // the stream's error flag.
    if (!failed_ && rows_ == h_ && std::fflush(f_) == 0 && !std::ferror(f_)) return {};
    // libpng's own message takes precedence, then a short row count, then the stream failure.
    const char* why = message_[0] ? message_ : rows_ != h_ ? "rows are missing" : "write error";
    return FileResult::Fail(FileErrorText("Write PNG", path, why));
  }

 private:
  // Copies the message (at most 255 characters) and jumps to whichever setjmp is armed, because
  // libpng's error handler must not return.
  static void OnError(png_structp png, png_const_charp msg) {
    auto* self = static_cast<PngEncoder*>(png_get_error_ptr(png));
    std::snprintf(self->message_, sizeof self->message_, "%s", msg);
    png_longjmp(png, 1);
  }
  static void OnWarning(png_structp, png_const_charp) {}

  FILE* f_;
  int32_t w_, h_;
  int32_t rows_ = 0;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool failed_ = false;
  char message_[256] = {};
};

// ---- TIFF

// libtiff seeks back to write the directory: it writes through the file's
// descriptor with an offset of its own, not through the stream.
struct TiffSink {
  int fd = -1;
  // Starts at 0, so the TIFF always begins at the start of the file, whatever position the stream
  // had.
  uint64_t pos = 0;
  std::string error;
};

tmsize_t SinkRead(thandle_t h, void* dst, tmsize_t n) {
  auto* s = static_cast<TiffSink*>(h);
  const ssize_t got = pread(s->fd, dst, static_cast<size_t>(n), static_cast<off_t>(s->pos));
  if (got > 0) s->pos += static_cast<uint64_t>(got);
  return got < 0 ? -1 : static_cast<tmsize_t>(got);
}
// Loops because pwrite may write fewer bytes than asked, retrying interrupted calls and reporting
// a zero-byte write as a full disk; returns n, or -1 with the first error kept.
tmsize_t SinkWrite(thandle_t h, void* src, tmsize_t n) {
  auto* s = static_cast<TiffSink*>(h);
  const auto* p = static_cast<const uint8_t*>(src);
  tmsize_t left = n;
  while (left > 0) {
    const ssize_t put = pwrite(s->fd, p, static_cast<size_t>(left), static_cast<off_t>(s->pos));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (s->error.empty()) s->error = std::strerror(put < 0 ? errno : ENOSPC);
      return -1;
    }
    p += put, left -= put, s->pos += static_cast<uint64_t>(put);
  }
  return n;
}
uint64_t SinkSize(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}
// Only moves the offset, and nothing touches the descriptor until the next read or write; SEEK_END
// counts from the file's size on disk, or from 0 when fstat fails.
toff_t SinkSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffSink*>(h);
  if (whence == SEEK_SET) s->pos = off;
  if (whence == SEEK_CUR) s->pos += off;
  if (whence == SEEK_END) s->pos = SinkSize(s->fd) + off;
  return s->pos;
}
// Does not close: the descriptor belongs to the caller's FILE.
int SinkClose(thandle_t) { return 0; }
toff_t SinkSizeProc(thandle_t h) { return SinkSize(static_cast<TiffSink*>(h)->fd); }
// Returning 0 tells libtiff the file is not mapped, so it uses the read procedure instead.
int SinkMap(thandle_t, void**, toff_t*) { return 0; }
void SinkUnmap(thandle_t, void*, toff_t) {}

// Formats only the first error, prefixed with the module when one is given; returning 1 keeps
// libtiff's global handler from also being called.
int SinkError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* s = static_cast<TiffSink*>(user);
  if (s->error.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    s->error = module && *module ? std::string(module) + ": " + buf : std::string(buf);
  }
  return 1;
}
int SinkWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

class TiffEncoder final : public RowEncoder {
 public:
  TiffEncoder(FILE* f, int32_t w, int32_t h) : w_(w), h_(h), rgb_(3 * static_cast<size_t>(w)) {
    // The stream is flushed before its descriptor is used, so bytes still buffered in the FILE
    // reach the file before pwrite writes at explicit offsets.
    if (std::fflush(f) != 0) {
      sink_.error = std::strerror(errno);
      return;
    }
    sink_.fd = fileno(f);
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) {
      sink_.error = "out of memory";
      return;
    }
    // Routes this file's libtiff messages into sink_ rather than through process-wide handlers.
    TIFFOpenOptionsSetErrorHandlerExtR(opts, SinkError, &sink_);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, SinkWarning, &sink_);
    tif_ = TIFFClientOpenExt("picture", "w", &sink_, SinkRead, SinkWrite, SinkSeek, SinkClose,
                             SinkSizeProc, SinkMap, SinkUnmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_) {
      if (sink_.error.empty()) sink_.error = "the file cannot be started";
      return;
    }
    // TIFFDefaultStripSize depends on the scanline size, which comes from the width, samples and
    // bits set before it, so that field must come last.
    const bool ok = TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w)) &&
                    TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h)) &&
                    TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, 3) &&
                    TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, 8) &&
                    TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                    TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                    TIFFSetField(tif_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
                    TIFFSetField(tif_, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
                    TIFFSetField(tif_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
                    TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif_, 0));
    if (!ok) Fail();
  }
  ~TiffEncoder() override {
    // Frees libtiff's state without writing anything, for an encoder whose Finish never closed it.
    if (tif_) TIFFCleanup(tif_);
  }

  void WriteRows(const Bitmap& b, int32_t y0, int32_t y1) override {
    if (failed_ || !tif_) return;
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* in = b.ScanLine(y);
      // Reverses each pixel from blue, green, red to red, green, blue; at width 4, rgb_ holds 12
      // bytes and x takes the values 0, 3, 6 and 9.
      for (size_t x = 0; x < rgb_.size(); x += 3) {
        rgb_[x] = in[x + 2];
        rgb_[x + 1] = in[x + 1];
        rgb_[x + 2] = in[x];
      }
      // A failed row stops the band without counting it, and Finish then skips the directory.
      if (TIFFWriteScanline(tif_, rgb_.data(), static_cast<uint32_t>(y), 0) != 1) return Fail();
    }
    rows_ += y1 - y0;
  }

  FileResult Finish(const std::string& path) override {
    if (tif_ && !failed_ && rows_ == h_ && !TIFFWriteDirectory(tif_)) Fail();
    if (tif_) {
      // Closing flushes libtiff's buffered data, so a write error may first appear here, which is
      // why sink_.error is checked only afterwards.
      TIFFClose(tif_);  // its close procedure leaves the descriptor open
      tif_ = nullptr;
    }
    if (!failed_ && sink_.error.empty() && rows_ == h_) return {};
    const std::string why = !sink_.error.empty() ? sink_.error
                            : rows_ != h_        ? "rows are missing"
                                                 : "write error";
    return FileResult::Fail(FileErrorText("Write TIFF", path, why));
  }

 private:
  void Fail() { failed_ = true; }

  int32_t w_, h_;
  int32_t rows_ = 0;
  std::vector<uint8_t> rgb_;
  TiffSink sink_;
  TIFF* tif_ = nullptr;
  bool failed_ = false;
};

}  // namespace

bool IsLosslessExtension(const std::string& ext) {
  return SameText(ext, ".png") || SameText(ext, ".tif") || SameText(ext, ".tiff");
}

// Any other extension gives nullptr, and a returned encoder may already have failed in its
// constructor, which only Finish reveals.
std::unique_ptr<RowEncoder> MakeLosslessEncoder(const std::string& ext, FILE* f, int32_t width,
                                                int32_t height) {
  if (SameText(ext, ".png")) return std::make_unique<PngEncoder>(f, width, height);
  if (SameText(ext, ".tif") || SameText(ext, ".tiff"))
    return std::make_unique<TiffEncoder>(f, width, height);
  return nullptr;
}

}  // namespace tv
