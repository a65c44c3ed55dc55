/*
 * Picks a streaming encoder by the path's lower-case extension and hands it back as a
 * PictureRowWriter. Each writer owns an AtomicFile. Open creates the file, WriteRows feeds each
 * finished band of rows to the encoder, and Finish completes the encoding before Commit puts the
 * file in place. A failure during WriteRows is not returned at once: the writer keeps it (in
 * failed_, in error_ or inside the encoder), later rows are ignored, and Finish turns it into the
 * FileResult.
 */
#include "model/codecs/picture_row_writer.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "model/codecs/bmp_codec.h"
#include "model/codecs/lossless_encoders.h"
#include "model/codecs/raster_manager.h"
#include "model/io/atomic_file.h"
#include "model/io/byte_source.h"
#include "model/io/paths.h"
#include "model/shell/app_info.h"

namespace tv {

namespace {

// The JPEG writer's settings are WriteJpeg's: library defaults, the
// program's quality, blue-green-red rows.
class JpegRowWriter final : public PictureRowWriter {
 public:
  // The error manager is attached to cinfo_ before any library call, so a libjpeg error jumps back
  // through OnError instead of ending the process. Quiet discards the library's messages. The
  // message starts empty so that Finish can fall back to "write error" when the library formatted
  // no text.
  JpegRowWriter(const std::string& path, int32_t w, int32_t h, int quality)
      : path_(path), file_(path), w_(w), h_(h), quality_(quality) {
    std::memset(&cinfo_, 0, sizeof cinfo_);
    jpeg_std_error(&err_.pub);
    err_.pub.error_exit = OnError;
    err_.pub.output_message = Quiet;
    err_.message[0] = 0;
    cinfo_.err = &err_.pub;
  }
  // Only runs when jpeg_create_compress ran; created_ stays false when the file could not be
  // opened.
  ~JpegRowWriter() override {
    if (created_) jpeg_destroy_compress(&cinfo_);
  }

  // Start must follow a successful file open, because jpeg_stdio_dest needs the open stream.
  bool Open() { return file_.Open() && Start(); }
  // Why Open failed: the target's own reason ("it is a folder") when it has one.
  std::string OpenError(int err) const {
    return file_.ErrorText().empty() ? std::strerror(err) : file_.ErrorText();
  }

  // setjmp has to be in this frame because a libjpeg error longjmps here from inside
  // jpeg_write_scanlines; failed_ then makes every later call return at once. Scanline pointers go
  // to the library in batches of at most 16 with no conversion (the input is declared as BGR).
  // Example: y0 = 0, y1 = 40 gives batches of 16, 16 and 8.
  void WriteRows(Bitmap& b, int32_t y0, int32_t y1) override {
    if (failed_) return;
    if (setjmp(err_.jump)) {
      failed_ = true;
      return;
    }
    for (int32_t y = y0; y < y1;) {
      JSAMPROW rows[16];
      int32_t k = 0;
      for (; k < 16 && y + k < y1; ++k) rows[k] = b.ScanLine(y + k);
      jpeg_write_scanlines(&cinfo_, rows, static_cast<JDIMENSION>(k));
      y += k;
    }
  }

  // Complete runs only when no earlier error occurred. ferror also catches write errors the stream
  // itself recorded. The library's text is used when one was formatted, otherwise "write error".
  FileResult Finish() override {
    if (!failed_ && !Complete()) failed_ = true;
    if (failed_ || std::ferror(file_.Stream()))
      return FileResult::Fail(
          FileErrorText("Write JPEG", path_, err_.message[0] ? err_.message : "write error"));
    if (!file_.Commit())
      return FileResult::Fail(FileErrorText("Save picture", path_, std::strerror(errno)));
    return {};
  }

 private:
  struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
  };
  // The cast holds because pub is ErrorManager's first member and cinfo->err points at it. The
  // text is formatted before the jump so that Finish can still report it.
  static void OnError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
  }
  static void Quiet(j_common_ptr) {}

  // Jumping back here still returns true, so the caller receives a writer and the failure surfaces
  // in Finish. in_color_space must be set before jpeg_set_defaults, which derives its defaults
  // from it; the quality is applied after the defaults.
  bool Start() {
    if (setjmp(err_.jump)) {
      failed_ = true;
      return true;  // reported by Finish, as WriteJpeg reports it
    }
    jpeg_create_compress(&cinfo_);
    created_ = true;
    jpeg_stdio_dest(&cinfo_, file_.Stream());
    cinfo_.image_width = static_cast<JDIMENSION>(w_);
    cinfo_.image_height = static_cast<JDIMENSION>(h_);
    cinfo_.input_components = 3;
    cinfo_.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo_);
    jpeg_set_quality(&cinfo_, quality_, TRUE);
    jpeg_start_compress(&cinfo_, TRUE);
    return true;
  }
  // Needs its own setjmp: the frames that armed the earlier ones have already returned, and
  // jumping into them would be undefined.
  bool Complete() {
    if (setjmp(err_.jump)) return false;
    jpeg_finish_compress(&cinfo_);
    return true;
  }

  std::string path_;
  AtomicFile file_;
  int32_t w_, h_;
  int quality_;
  jpeg_compress_struct cinfo_;
  ErrorManager err_;
  bool created_ = false;
  bool failed_ = false;
};

// WriteBmp's plain 24-bit bottom-up form: each band of rows goes straight
// to its place in the file.
class BmpRowWriter final : public PictureRowWriter {
 public:
  BmpRowWriter(const std::string& path, int32_t w, int32_t h)
      : path_(path), file_(path), w_(w), h_(h) {}

  std::string OpenError(int err) const {
    if (!error_.empty()) return error_;
    return file_.ErrorText().empty() ? std::strerror(err) : file_.ErrorText();
  }

  // The stream is flushed so that it holds no buffered bytes once writes go straight to the
  // descriptor at absolute offsets. BMP size fields are 32-bit. Example: a stride of 30000 bytes
  // times 143166 rows gives 4,294,980,000 bytes, which is over UINT32_MAX. Open still returns true
  // in that case: rows are then skipped and Finish reports the text.
  bool Open() {
    if (!file_.Open()) return false;
    std::fflush(file_.Stream());
    fd_ = fileno(file_.Stream());
    stride_ = RowStride(w_, PixelFormat::Bit24);
    const uint64_t streamSize = kBmpHeaderSize + stride_ * static_cast<uint64_t>(h_);
    if (streamSize > UINT32_MAX) {
      error_ = "the picture is too large for a bitmap file";
      return true;
    }
    uint8_t hdr[kBmpHeaderSize];
    EncodeHeader(hdr);
    if (!WriteAllAt(fd_, 0, hdr, sizeof hdr)) error_ = std::strerror(errno);
    return true;
  }

  // BMP rows are stored bottom-up, so band [y0, y1) occupies file rows h_-y1 to h_-y0-1, collected
  // here in that order. Example: h_ = 100, y0 = 20, y1 = 30 starts at header + 70 strides and
  // writes rows 29 down to 20. Because every offset is absolute, the writer keeps no position
  // between bands.
  void WriteRows(Bitmap& b, int32_t y0, int32_t y1) override {
    if (!error_.empty() || y1 <= y0) return;
    // Padding bytes are written as zeros, never as whatever the memory held.
    const size_t used = 3 * static_cast<size_t>(w_);
    std::vector<const uint8_t*> rows;
    rows.reserve(static_cast<size_t>(y1 - y0));
    for (int32_t y = y1 - 1; y >= y0; --y) {
      uint8_t* row = b.ScanLine(y);
      if (stride_ > used) std::memset(row + used, 0, stride_ - used);
      rows.push_back(row);
    }
    const uint64_t offset = kBmpHeaderSize + stride_ * static_cast<uint64_t>(h_ - y1);
    if (!WriteSpansAt(fd_, offset, rows.data(), rows.size(), stride_))
      error_ = std::strerror(errno);
  }

  FileResult Finish() override {
    if (!error_.empty()) return FileResult::Fail(FileErrorText("Write bitmap", path_, error_));
    if (!file_.Commit())
      return FileResult::Fail(FileErrorText("Save picture", path_, std::strerror(errno)));
    return {};
  }

 private:
  // The header is first built for a one-row bitmap of the right width, then patched as
  // little-endian values at the BITMAPINFOHEADER offsets: file size at 2, height at 22 and image
  // size at 34. A positive height marks the rows as bottom-up.
  void EncodeHeader(uint8_t hdr[kBmpHeaderSize]) const {
    Bitmap shape(w_, 1);  // EncodeBmpHeader reads the width; the height is set below
    EncodeBmpHeader(shape, hdr);
    const uint64_t dataSize = stride_ * static_cast<uint64_t>(h_);
    const auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) hdr[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, static_cast<uint32_t>(dataSize + kBmpHeaderSize));
    put32(22, static_cast<uint32_t>(h_));
    put32(34, static_cast<uint32_t>(dataSize));
  }

  std::string path_;
  AtomicFile file_;
  int32_t w_, h_;
  int fd_ = -1;
  size_t stride_ = 0;
  std::string error_;
};

// PNG and TIFF: the encoder SaveRaster uses, fed band by band.
class LosslessRowWriter final : public PictureRowWriter {
 public:
  LosslessRowWriter(const std::string& path, int32_t w, int32_t h)
      : path_(path), file_(path), w_(w), h_(h) {}

  // The encoder writes through file_'s stream, so it can only be made after the file is open.
  bool Open() {
    if (!file_.Open()) return false;
    encoder_ = MakeLosslessEncoder(LowerExtension(path_), file_.Stream(), w_, h_);
    return true;
  }
  std::string OpenError(int err) const {
    return file_.ErrorText().empty() ? std::strerror(err) : file_.ErrorText();
  }

  void WriteRows(Bitmap& b, int32_t y0, int32_t y1) override { encoder_->WriteRows(b, y0, y1); }

  // The file is committed only when the encoder reports success.
  FileResult Finish() override {
    FileResult r = encoder_->Finish(path_);
    if (r && !file_.Commit())
      r = FileResult::Fail(FileErrorText("Save picture", path_, file_.ErrorText()));
    return r;
  }

 private:
  std::string path_;
  AtomicFile file_;
  int32_t w_, h_;
  std::unique_ptr<RowEncoder> encoder_;
};

}  // namespace

// result is cleared first, so a nullptr return for an extension this writer does not handle, or
// for a non-positive size, carries no error and tells the caller to use SaveRaster instead.
// Example: "a.PNG" becomes ".png" and gets the lossless writer, while ".jpeg" gets nullptr because
// only ".jpg" is matched.
std::unique_ptr<PictureRowWriter> PictureRowWriter::Open(const std::string& path, int32_t width,
                                                         int32_t height,
                                                         const PictureWriteOptions& options,
                                                         FileResult& result) {
  result = {};
  const std::string ext = LowerExtension(path);
  const bool lossless = IsLosslessExtension(ext);
  if ((ext != ".jpg" && ext != ".bmp" && !lossless) || width <= 0 || height <= 0) return nullptr;
  ForceFolder(FolderOf(path));
  std::unique_ptr<PictureRowWriter> writer;
  std::string why;
  if (lossless) {
    auto l = std::make_unique<LosslessRowWriter>(path, width, height);
    // errno is read right after the failed Open so that it still holds that failure's cause.
    if (!l->Open()) why = l->OpenError(errno);
    writer = std::move(l);
  } else if (ext == ".jpg") {
    auto j = std::make_unique<JpegRowWriter>(path, width, height,
                                             std::clamp(options.JpegQuality, 1, 100));
    if (!j->Open()) why = j->OpenError(errno);
    writer = std::move(j);
  } else {
    auto b = std::make_unique<BmpRowWriter>(path, width, height);
    if (!b->Open()) why = b->OpenError(errno);
    writer = std::move(b);
  }
  if (!why.empty()) {
    result = FileResult::Fail(FileErrorText("Save picture", path, why));
    return nullptr;
  }
  return writer;
}

}  // namespace tv
