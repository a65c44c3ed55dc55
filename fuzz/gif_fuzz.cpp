// The GIF reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "model/codecs/gif_codec.h"
#include "model/codecs/picture_extras.h"
#include "model/io/decode_budget.h"
#include "model/io/image_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small pictures only, so that each input runs quickly.
  tv::SetMaxImagePixels(1 << 20);
  tv::SetDecodeBudget(64u << 20);
  tv::Bitmap out;
  // With the transparency, the orientation tag and the profile collected
  // and applied, as every import does.
  tv::PictureExtras extras;
  extras.wantAlpha = true;
  tv::Bitmap alpha;
  if (tv::ReadGif(data, size, out, "fuzz.gif", &extras))
    tv::FinishPicture(extras, out, &alpha, "fuzz.gif");
  return 0;
}
