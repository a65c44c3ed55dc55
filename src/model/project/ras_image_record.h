// The stored form of a layer record, as the project file (RIS) holds it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ras_image.h"

namespace tv {

// The stored form of a record: 552 bytes, little-endian, laid out as the
// project file holds it. The two bitmap reference fields (540, 544) carry
// whatever the caller passes (file offsets in a project file).
inline constexpr size_t kRasImageRecordSize = 552;
inline constexpr size_t kRecordImageRefOffset = 540;
inline constexpr size_t kRecordMaskRefOffset = 544;

void SerializeRasImage(const TRasImage& rec, int32_t imageRef, int32_t maskRef,
                       uint8_t out[kRasImageRecordSize]);
// Reads the fields (not the bitmaps) from up to 552 bytes; bytes missing from
// a shorter record read as 0. Returns the two reference fields.
struct RasImageRefs {
  int32_t Image = 0;
  int32_t Mask = 0;
};
RasImageRefs DeserializeRasImage(const uint8_t* in, size_t size, TRasImage& rec);

// A short string holds at most 255 bytes; truncation keeps whole UTF-8 characters.
std::string TruncateShortString(const std::string& s);

}  // namespace tv
