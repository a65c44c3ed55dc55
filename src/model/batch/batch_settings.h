// What a run without the editor takes from the settings the editor saved:
// the picture limits and the canvas fill colour. The file is read, never
// written: a script must not change the user's settings.
#pragma once
#include <string>

#include "engine/colour.h"

namespace tv {

// Reads the settings file (beside the program, else in the work folder),
// applies its picture limits and returns its canvas fill colour (white
// without a file). A damaged file is reported on stderr and read as far as
// it goes.
TColor ApplyBatchSettings();

// The settings file those runs read: beside the program, else in the work
// folder; "" when there is none.
std::string BatchSettingsFile();

}  // namespace tv
