// Windows bitmap files, read in every variant met in practice (1, 4, 8, 16,
// 24 and 32 bits; RLE4, RLE8; bit-field masks; top-down rows; OS/2 and
// V4/V5 headers) and written in the plain 24-bit bottom-up form, which is
// also the form project files embed.
#pragma once
#include <cstdint>
#include <string>

#include "engine/bitmap.h"
#include "model/io/byte_source.h"
#include "model/io/file_result.h"

namespace tv {

inline constexpr size_t kBmpHeaderSize = 54;  // file header 14 + info header 40

// True when the bytes start like a BMP file.
bool LooksLikeBmp(const uint8_t* head, size_t n);

// Reads the BMP stream that starts at `start` into `out` (24 bits per pixel).
// `what` names the stream in error texts. On failure `out` is released.
FileResult ReadBmp(ByteSource& src, uint64_t start, Bitmap& out, const std::string& what);

// Size of the 24-bit stream WriteBmp writes for the bitmap.
uint64_t BmpStreamSize(const Bitmap& b);
// Fills the 54 header bytes of the 24-bit stream.
void EncodeBmpHeader(const Bitmap& b, uint8_t header[kBmpHeaderSize]);
// Writes the 24-bit stream at a file offset (positional, rows in batches).
// Bitmaps of other formats are converted row by row.
FileResult WriteBmp(int fd, uint64_t offset, const Bitmap& b, const std::string& what);

}  // namespace tv
