// The bitmap reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "model/codecs/bmp_codec.h"
#include "model/io/image_limits.h"

// Caps pictures at 1 << 20 pixels so each input decodes quickly; the result and any failure are
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tv::SetMaxImagePixels(1 << 20);
  tv::MemorySource src(data, size);
  tv::Bitmap out;
  tv::ReadBmp(src, 0, out, "fuzz.bmp");
  return 0;
}
