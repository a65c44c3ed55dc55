#include "thumbnailer/png_write.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "model/io/atomic_file.h"

namespace tv {

namespace {

void OnPngError(png_structp png, png_const_charp message) {
  auto* why = static_cast<std::string*>(png_get_error_ptr(png));
  if (why) *why = message ? message : "libpng error";
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by a jump back to the setjmp below; the row buffer
// is made before it and not touched after an error.
bool Encode(FILE* f, const Bitmap& bitmap, std::string& why) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, OnPngError, OnPngWarning);
  if (!png) {
    why = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<size_t>(bitmap.Width()) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (why.empty()) why = "out of memory";
    return false;
  }
  png_init_io(png, f);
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

}  // namespace

FileResult WritePngFile(const std::string& path, const Bitmap& bitmap) {
  const char* op = "Write PNG";
  if (!bitmap.HasPixels() || bitmap.GetPixelFormat() != PixelFormat::Bit24)
    return FileResult::Fail(FileErrorText(op, path, "no 24-bit picture to write"));
  AtomicFile file(path);
  if (!file.Open()) return FileResult::Fail(FileErrorText(op, path, file.ErrorText()));
  std::string why;
  if (!Encode(file.Stream(), bitmap, why)) return FileResult::Fail(FileErrorText(op, path, why));
  if (!file.Commit()) return FileResult::Fail(FileErrorText(op, path, file.ErrorText()));
  return {};
}

}  // namespace tv
