// TToolSettings: what the paint tools paint with, in one place. The paint
// tools read it, the settings panel shows and changes it, the settings file
// keeps the size, strength and colours (the frame's SetDefaults holds their
// start values).
#pragma once
#include <cstdint>

#include "app/tools/brush_settings.h"
#include "engine/colour.h"

namespace tv::app {

struct TToolSettings {
  int32_t Size = 100;      // the brush's width in canvas pixels
  uint8_t Strength = 255;  // the stamp's opacity, the effect's amount, the fill's tolerance
  int Smooth = 1;          // pointer travel in view pixels between two stamps
  TColor ForeColor = 0xFFFFFF;
  TColor BackColor = 0x202020;
  // The chosen brush and the stamp built from it.
  TBrushSettings Brush;
};

}  // namespace tv::app
