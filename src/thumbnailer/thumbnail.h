// A project's thumbnail for file managers: the visible layers flattened
// over the work canvas exactly as the batch mode's picture output, then
// shrunk by block means so that the longer side fits the size asked for.
#pragma once
#include <cstdint>
#include <string>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "model/io/file_result.h"

namespace tv {

class TRasImageManager;

// The thumbnail size of a width x height picture: the longer side becomes
// `size` and the other Round(other * size / longer), at least 1; a picture
// that already fits keeps its size.
void ThumbnailSize(int32_t width, int32_t height, int32_t size, int32_t& thumbWidth,
                   int32_t& thumbHeight);

// Destination pixel (x, y) is the mean, rounded half up, of the source block
// columns [x*sw/dw, (x+1)*sw/dw) and rows [y*sh/dh, (y+1)*sh/dh) (integer
// division). The blocks tile the source, so every source pixel counts once.
// The destination is at most the source's size.
Bitmap ShrinkByBlockMeans(const Bitmap& source, int32_t width, int32_t height);

// File managers run the thumbnailer on every project they show, unattended:
// what one run may decode is bounded by a budget of its own, the setting
// [Thumbnailer] DecodeBudgetMB (512 unless set), and never more than the
// program's general budget.
inline constexpr int64_t kDefaultThumbnailBudgetMB = 512;
uint64_t ThumbnailDecodeBudget(int64_t settingMB);

// Reads the project (a RIS or RIZ file, told by its first bytes, else by its
// extension), flattens it over the fill colour and shrinks it. A RIZ file is
// opened with the archive password as the program knows it, never asked for.
// Anything but a regular file (a named pipe, a device) is refused before it
// is read, so that it cannot hold the thumbnailer.
FileResult MakeProjectThumbnail(TRasImageManager& manager, const std::string& path, int32_t size,
                                TColor fillColour, Bitmap& thumbnail);

}  // namespace tv
