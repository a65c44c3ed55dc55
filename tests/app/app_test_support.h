// Small projects and pixel helpers for the editor tests.
#pragma once
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/ras_image.h"

namespace tv::testing {

// A w x h layer at (left, top): a horizontal gradient over the base colour,
// so that a wrong column shows.
std::unique_ptr<TRasImage> MakeLayer(const std::string& name, int w, int h, int left, int top,
                                     TColor base, uint8_t alpha = 255);
void FillGradient(Bitmap& b, TColor base);
PixelBGR PixelAt(const Bitmap& b, int x, int y);
// Number of differing pixels in the overlap; -1 when the sizes differ.
long CountDifferences(const Bitmap& a, const Bitmap& b);
// Writes a project with three layers (one masked, one half transparent) and returns its path.
std::string WriteSampleProject(const QTemporaryDir& dir);

}  // namespace tv::testing
