/*
 * Makes deterministic test bitmaps, compares two pictures byte by byte and reads and writes whole
 * files for the tests. When SamePixels finds a difference, it asks TempDir for a "failures" folder
 * and has WriteDebugBmp save both pictures there as BMP files. TempDir clears this process's root
 * folder once, on its first call, then creates the named subfolder under it.
 */
#include "test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace tvtest {

bool ToolsRequired() {
  const char* v = std::getenv("TOLLVANE_REQUIRE_TOOLS");
  // Only the exact value "1" counts; "true", "yes" or an unset variable all give false.
  return v && std::string(v) == "1";
}

tv::Bitmap RandomBitmap(int32_t w, int32_t h, uint32_t seed) {
  tv::Bitmap b(w, h);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    // Fills the whole stride, padding included, with one generator value per byte keeping its low
    // 8 bits, so a given seed always yields the same bytes.
    for (size_t i = 0; i < b.Stride(); ++i) row[i] = static_cast<uint8_t>(rng());
  }
  return b;
}

tv::Bitmap SolidBitmap(int32_t w, int32_t h, tv::TColor c) {
  tv::Bitmap b(w, h);
  const tv::PixelBGR p = tv::ColorToPixel(c);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = b.ScanLine(y) + 3 * x;
      q[0] = p.B, q[1] = p.G, q[2] = p.R;
    }
  return b;
}

void WriteDebugBmp(const tv::Bitmap& src, const std::string& path) {
  // Works on a copy, so the caller's bitmap keeps its pixel format.
  tv::Bitmap b(src);
  b.SetPixelFormat(tv::PixelFormat::Bit24);
  const uint32_t stride = static_cast<uint32_t>(b.Stride());
  const uint32_t dataSize = stride * static_cast<uint32_t>(b.Height());
  // The 54 bytes are a 14-byte file header followed by a 40-byte info header; fields left at zero
  // mean no compression and no palette.
  uint8_t hdr[54] = {'B', 'M'};
  auto put32 = [&](int off, uint32_t v) { std::memcpy(hdr + off, &v, 4); };
  put32(2, 54 + dataSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(b.Width()));
  // A positive height marks the rows as bottom-up, which is why the loop below writes the last
  // scan line first.
  put32(22, static_cast<uint32_t>(b.Height()));
  hdr[26] = 1;
  hdr[28] = 24;
  put32(34, dataSize);
  FILE* f = std::fopen(path.c_str(), "wb");
  // If the file cannot be opened, nothing is written and no error is reported.
  if (!f) return;
  std::fwrite(hdr, 1, 54, f);
  for (int32_t y = b.Height() - 1; y >= 0; --y) std::fwrite(b.ScanLine(y), 1, stride, f);
  std::fclose(f);
}

::testing::AssertionResult SamePixels(const tv::Bitmap& a, const tv::Bitmap& e,
                                      const std::string& label) {
  if (a.Width() != e.Width() || a.Height() != e.Height())
    return ::testing::AssertionFailure() << label << ": size " << a.Width() << "x" << a.Height()
                                         << " instead of " << e.Width() << "x" << e.Height();
  if (a.GetPixelFormat() != e.GetPixelFormat())
    return ::testing::AssertionFailure() << label << ": pixel formats differ";
  const size_t rowBytes = tv::RowStride(a.Width(), a.GetPixelFormat());
  // For Bit24 only 3 * width bytes per row are compared. At width 5 that is 15 bytes, and a
  // difference at i = 7 is reported as x=2, byte 1.
  const size_t used =
      a.GetPixelFormat() == tv::PixelFormat::Bit24 ? static_cast<size_t>(a.Width()) * 3 : rowBytes;
  for (int32_t y = 0; y < a.Height(); ++y) {
    const uint8_t* ra = a.ScanLine(y);
    const uint8_t* re = e.ScanLine(y);
    for (size_t i = 0; i < used; ++i) {
      if (ra[i] != re[i]) {
        // The folder is created only once a difference is found, so passing tests make no failure
        // folder.
        const std::string dir = TempDir("failures");
        const std::string base =
            dir + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        WriteDebugBmp(a, base + "_actual.bmp");
        WriteDebugBmp(e, base + "_expected.bmp");
        return ::testing::AssertionFailure()
               << label << ": first difference at x=" << i / 3 << " y=" << y << " byte " << i % 3
               << ": " << int(ra[i]) << " instead of " << int(re[i]) << " (pictures in " << dir
               << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A missing or unreadable file yields an empty vector.
  return {std::istreambuf_iterator<char>(f), {}};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& d) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
}

std::string TempDir(const std::string& name) {
  const auto root =
      std::filesystem::temp_directory_path() / ("tollvane-test-" + std::to_string(getpid()));
  // Process ids come round again: files an earlier test process with this id
  // left behind would make "already exists" and file-count checks fail.
  static std::once_flag cleared;
  std::call_once(cleared, [&] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
  const auto base = root / name;
  // create_directories throws if the folder cannot be made.
  std::filesystem::create_directories(base);
  return base.string();
}

}  // namespace tvtest
