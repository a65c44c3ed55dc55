// The step-and-repeat file reader on arbitrary bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/shell/step_repeat_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id in the name gives each parallel fuzzing process its own file, and the path is
  // built once per process.
  static const std::string path = "/tmp/step_repeat_fuzz_" + std::to_string(getpid()) + ".StRt";
  // The reader takes a path, so the bytes go through a file first.
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  tv::StepRepeatValues v;
  tv::LoadStepRepeatFile(path, v);
  return 0;
}
