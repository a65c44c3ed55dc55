// The project file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "model/io/image_limits.h"
#include "model/project/ris_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small pictures only, so that each input runs quickly.
  tv::SetMaxImagePixels(1 << 20);
  tv::TRasImageManager m;
  m.Busy = true;
  tv::MemorySource src(data, size);
  tv::TRasImageList list;
  tv::ReadRisLayers(m, src, "fuzz.ris", list);
  return 0;
}
