// A picture's size read from its header alone, so that the batch mode can
// size the canvas before it decodes anything.
#pragma once
#include <cstdint>
#include <string>

namespace tv {

// True with the size the reader will produce when the file starts like a
// BMP, JPEG or PNG picture that the readers accept; false for every other
// file (the caller decodes those at once). A true answer is a prediction:
// the decode may still fail or, for a damaged file, disagree.
bool ProbePictureSize(const std::string& path, int32_t& width, int32_t& height);

}  // namespace tv
