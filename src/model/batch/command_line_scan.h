// How the batch command line's switches and values lay out, step by step:
// shared by every reader of the command line (the parse, its decode-ahead
// scan, the streamed batch run) so that they cannot disagree.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tv::cmdline {

bool EqualsNoCase(const std::string& a, const char* b);
bool IsProjectExtension(const std::string& ext);

struct Step {
  enum Kind { Help, Switch, AlphaValue, Folder, Project, Raster, Mask, Output, Ignored } kind;
  std::string path;  // expanded for file values
};

class Scanner {
 public:
  Step Next(const std::string& arg);
  bool ExpectingAlpha() const { return expectAlpha_; }
  bool ReadingInputs() const { return mode_ == Mode::Input; }

 private:
  enum class Mode { Input, Mask, Output };
  Mode mode_ = Mode::Input;
  bool expectAlpha_ = false;
};

// The warnings a batch run gives while it reads its command line, word for
// word the same on every path that runs one.
// The value after "-Alpha": an opacity from 0 to 255, else an empty
// optional and the warning both readers print.
std::optional<uint8_t> ParseAlphaValue(const std::string& arg);
std::string BadAlphaText(const std::string& arg);

std::string OutputWithoutValueText();
// "" for a plain help request.
std::string HelpInPathText(const std::string& arg);
std::string IgnoredArgumentText(const std::string& arg, const Scanner& scan);
std::string MaskWithoutLayerText(const std::string& path);

}  // namespace tv::cmdline
