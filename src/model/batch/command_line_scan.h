// How the batch command line's switches and values lay out, step by step:
// shared by every reader of the command line (the parse, its decode-ahead
// scan, the streamed batch run) so that they cannot disagree.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "model/batch/command_line.h"

namespace tv::cmdline {

bool EqualsNoCase(const std::string& a, const char* b);
bool IsProjectExtension(const std::string& ext);

struct Step {
  enum Kind {
    Help,
    Switch,
    AlphaValue,
    QualityValue,
    DitherValue,
    FormatValue,
    Folder,
    Project,
    Raster,
    Mask,
    Output,
    Ignored
  } kind;
  std::string path;  // expanded for file values; the value itself for switch values
};

// The output "-": the picture goes to standard output.
inline constexpr const char* kStandardOutput = "-";

class Scanner {
 public:
  Step Next(const std::string& arg);
  // The switch still waiting for its value ("-Alpha", "-Quality", ...), or nullptr.
  const char* PendingSwitch() const;
  bool ReadingInputs() const { return mode_ == Mode::Input; }

 private:
  enum class Mode { Input, Mask, Output };
  Mode mode_ = Mode::Input;
  Step::Kind expect_ = Step::Ignored;  // a value kind while a switch waits for its value
  bool filesOnly_ = false;             // after "--": every argument is an input
};

// The warnings a batch run gives while it reads its command line, word for
// word the same on every path that runs one.
// The value after "-Alpha": an opacity from 0 to 255, else an empty
// optional and the warning both readers print.
std::optional<uint8_t> ParseAlphaValue(const std::string& arg);
std::string BadAlphaText(const std::string& arg);

// The values of -Quality (1..100), -Dither (on|off) and -Format
// (jpg|png|bmp|gif|tif) into the state: "" when taken, else the warning
// (the value is ignored and the setting stays as it was).
std::string TakeOutputValue(const Step& step, CommandLineState& state);
// The warning for a switch left without its value at the end.
std::string MissingValueText(const char* pendingSwitch);
// The options a run starts with: JPEG quality 90, dithering as saved.
PictureWriteOptions StartingWriteOptions();

std::string OutputWithoutValueText();
// "" for a plain help request.
std::string HelpInPathText(const std::string& arg);
std::string IgnoredArgumentText(const std::string& arg, const Scanner& scan);
std::string MaskWithoutLayerText(const std::string& path);

}  // namespace tv::cmdline
