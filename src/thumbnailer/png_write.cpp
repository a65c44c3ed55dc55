#include "thumbnailer/png_write.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "model/io/atomic_file.h"

namespace tv {

namespace {

// Where the encoded bytes go: a stream or a descriptor. The system's reason
// for a failed write is kept, so that a full disk is reported as one rather
// than as libpng's bare "Write Error".
struct PngOutput {
  FILE* stream = nullptr;
  int fd = -1;
  uint64_t written = 0;
  int error = 0;  // errno of the failed write or flush
  std::string why;

  bool Write(const uint8_t* p, size_t n) {
    if (stream) {
      if (std::fwrite(p, 1, n, stream) == n) return Count(n);
      error = errno ? errno : EIO;
      return false;
    }
    while (n > 0) {
      const ssize_t k = ::write(fd, p, n);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        error = k < 0 ? errno : EIO;
        return false;
      }
      p += k, n -= static_cast<size_t>(k);
      Count(static_cast<size_t>(k));
    }
    return true;
  }
  bool Count(size_t n) {
    written += n;
    return true;
  }
  std::string Reason() const {
    if (error)
      return "writing the PNG data failed after " + std::to_string(written) +
             " bytes: " + std::strerror(error);
    return why.empty() ? "out of memory" : why;
  }
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
  if (out && out->why.empty()) out->why = message ? message : "libpng error";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  if (!out->Write(data, n)) png_error(png, "write failed");
}

void OnPngFlush(png_structp png) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  if (out->stream && std::fflush(out->stream) != 0) {
    out->error = errno ? errno : EIO;
    png_error(png, "flush failed");
  }
}

// libpng reports errors by a jump back to the setjmp below; the row buffer
// is made before it and not touched after an error.
bool Encode(PngOutput& out, const Bitmap& bitmap) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<size_t>(bitmap.Width()) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, OnPngWrite, OnPngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()),
               static_cast<png_uint_32>(bitmap.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    // Bitmap rows are blue, green, red.
    const uint8_t* src = bitmap.ScanLine(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      row[x * 3 + 0] = src[x * 3 + 2];
      row[x * 3 + 1] = src[x * 3 + 1];
      row[x * 3 + 2] = src[x * 3 + 0];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

constexpr char kOp[] = "Write PNG";

FileResult CheckPicture(const std::string& path, const Bitmap& bitmap) {
  if (!bitmap.HasPixels() || bitmap.GetPixelFormat() != PixelFormat::Bit24)
    return FileResult::Fail(FileErrorText(kOp, path, "no 24-bit picture to write"));
  return {};
}

}  // namespace

FileResult WritePngFile(const std::string& path, const Bitmap& bitmap) {
  if (FileResult r = CheckPicture(path, bitmap); !r) return r;
  AtomicFile file(path);
  if (!file.Open()) return FileResult::Fail(FileErrorText(kOp, path, file.ErrorText()));
  PngOutput out;
  out.stream = file.Stream();
  if (!Encode(out, bitmap)) return FileResult::Fail(FileErrorText(kOp, path, out.Reason()));
  if (!file.Commit()) return FileResult::Fail(FileErrorText(kOp, path, file.ErrorText()));
  return {};
}

FileResult WritePngInPlace(const std::string& path, const Bitmap& bitmap) {
  if (FileResult r = CheckPicture(path, bitmap); !r) return r;
  auto fail = [&](const std::string& why) {
    return FileResult::Fail(FileErrorText(kOp, path, why));
  };
  // Non-blocking, so that a pipe nobody reads fails at once instead of
  // waiting; blocking again for the writes.
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool made = true;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) {
    if (errno == EISDIR) return fail("it is a folder");
    if (errno == ENXIO) return fail("it is a pipe that nobody reads");
    return fail(std::strerror(errno));
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Truncated only now: a path that cannot be written is left as it was.
  if (regular && ::ftruncate(fd, 0) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    if (made) ::unlink(path.c_str());
    return fail(why);
  }
  PngOutput out;
  out.fd = fd;
  std::string why;
  if (!Encode(out, bitmap)) {
    why = out.Reason();
    // Nothing half-written stays behind for a reader to take as a picture.
    if (regular && !made && ::ftruncate(fd, 0) != 0) why += "; the file could not be emptied";
  }
  if (::close(fd) != 0 && why.empty())
    why = std::string("closing the file failed: ") + std::strerror(errno);
  if (why.empty()) return {};
  if (regular && made) ::unlink(path.c_str());
  return fail(why);
}

}  // namespace tv
