/*
 * Holds the process-wide pixel maximum in one relaxed atomic and tests a width x height against it
 * and against kMaxPixelWidth, returning "" or a readable reason.
 */
#include "model/io/image_limits.h"

#include <atomic>

#include "engine/bitmap.h"

namespace tv {

namespace {
std::atomic<uint64_t> g_maxPixels{kDefaultMaxImagePixels};
}

uint64_t MaxImagePixels() { return g_maxPixels.load(std::memory_order_relaxed); }

void SetMaxImagePixels(uint64_t pixels) {
  // Zero maps back to kDefaultMaxImagePixels, so the stored maximum is never 0.
  g_maxPixels.store(pixels ? pixels : kDefaultMaxImagePixels, std::memory_order_relaxed);
}

std::string CheckImageSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0)
    return "the picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) +
           ")";
  if (width > kMaxPixelWidth)
    return "the picture is " + std::to_string(width) + " pixels wide; at most " +
           std::to_string(kMaxPixelWidth) + " are supported";
  // Both are below 2^31, so the product fits.
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // Example with the default 400,000,000: 20000 x 20001 = 400,020,000 pixels is refused here if
  // the width passed the check above.
  if (pixels > MaxImagePixels())
    return "the picture has " + std::to_string(pixels) + " pixels; the limit is " +
           std::to_string(MaxImagePixels());
  return "";
}

}  // namespace tv
