// The step-and-repeat grid as a ".StRt" file and in the settings file: one
// INI section "TPrintPreviewDlg" with eight decimal keys. Files from outside
// are hostile: a value that is not a plain decimal integer in its range is
// refused with a message, never clamped into a grid of a huge job.
#pragma once
#include <string>

#include "engine/settings_store.h"
#include "model/io/file_result.h"
#include "model/shell/print_layout.h"

namespace tv {

inline constexpr const char* kStepRepeatSection = "TPrintPreviewDlg";
// Longest length accepted from a file (printer pixels): beyond any real page.
inline constexpr int32_t kStepRepeatMaxLength = 65535;
// Most cells per row or column (the "X Num" / "Y Num" edits' maximum).
inline constexpr int32_t kStepRepeatMaxCount = 60;

// The values a file gives for missing keys: 800 x 800 cells 10 apart, 1 x 1.
StepRepeatValues StepRepeatDefaults();

// Reads a ".StRt" file. A file that does not exist changes nothing and is not
// an error; a damaged one leaves `values` unchanged and says why.
FileResult LoadStepRepeatFile(const std::string& path, StepRepeatValues& values);
// Writes the eight keys atomically (the old file stays on failure).
FileResult SaveStepRepeatFile(const std::string& path, const StepRepeatValues& values);

// The same keys in the settings file; bad stored values leave `values` as is.
void ReadStepRepeatSettings(const SettingsStore& store, StepRepeatValues& values);
void WriteStepRepeatSettings(SettingsStore& store, const StepRepeatValues& values);

// "name.ext" -> "name.StRt" (the save dialog's answer).
std::string WithStepRepeatExtension(const std::string& path);

}  // namespace tv
