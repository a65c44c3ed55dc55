// Helpers shared by the tests: deterministic bitmaps and picture comparison.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/cpu.h"

namespace tvtest {

// True when TOLLVANE_REQUIRE_TOOLS=1 (scripts/test and CI set it): a test
// whose outside tool is missing then fails instead of being skipped.
bool ToolsRequired();

// Ends the test when the program at `path` cannot be run: a failure where
// tools are required, a skip elsewhere (a developer machine without them).
#define TV_NEED_TOOL(path)                                              \
  do {                                                                  \
    if (access(path, X_OK) != 0) {                                      \
      if (::tvtest::ToolsRequired()) FAIL() << (path) << " is missing"; \
      GTEST_SKIP() << (path) << " is missing";                          \
    }                                                                   \
  } while (0)

// A bitmap of random pixels from a fixed seed.
tv::Bitmap RandomBitmap(int32_t w, int32_t h, uint32_t seed);
// A bitmap filled with one colour.
tv::Bitmap SolidBitmap(int32_t w, int32_t h, tv::TColor c);
// Pixel-exact comparison of the visible bytes (padding ignored). On a
// difference it writes both pictures as BMP files under the test output
// folder and returns a message naming the first differing pixel.
::testing::AssertionResult SamePixels(const tv::Bitmap& actual, const tv::Bitmap& expected,
                                      const std::string& label = "picture");
// Whole files as bytes.
std::vector<uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);
// A fresh empty folder for one test.
std::string TempDir(const std::string& name);
// Writes a 24-bit bottom-up BMP (for failure output only).
void WriteDebugBmp(const tv::Bitmap& b, const std::string& path);

// The vector levels this CPU has (SSE2, and AVX2 where present), whatever
// TOLLVANE_NO_SIMD says: a test of fast kernels against the scalar reference
// runs them in every environment.
inline std::vector<tv::SimdLevel> VectorLevels() {
  std::vector<tv::SimdLevel> levels{tv::SimdLevel::SSE2};
  if (tv::HardwareSimdLevel() == tv::SimdLevel::AVX2) levels.push_back(tv::SimdLevel::AVX2);
  return levels;
}

// Forces a level for the scope's lifetime.
class SimdScope {
 public:
  explicit SimdScope(tv::SimdLevel l) : saved_(tv::ActiveSimdLevel()) {
    tv::SetSimdLevelForTesting(l);
  }
  ~SimdScope() { tv::SetSimdLevelForTesting(saved_); }
  SimdScope(const SimdScope&) = delete;
  SimdScope& operator=(const SimdScope&) = delete;

 private:
  tv::SimdLevel saved_;
};

inline tv::PixelBGR PixelAt(const tv::Bitmap& b, int32_t x, int32_t y) {
  const uint8_t* p = b.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

}  // namespace tvtest
