// The command-line batch mode: inputs, masks, projects and folders named on
// the command line are loaded into the layer list; one output (a flattened
// picture or a project) may be written.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/colour.h"
#include "engine/ras_image.h"
#include "model/codecs/raster_manager.h"

namespace tv {

class TRasImageManager;

// What the parse found; the layers go straight into the list it is given.
struct CommandLineState {
  bool Close = false;
  bool HelpShown = false;
  std::string OutputPath;             // empty unless a value followed -Out (the last one wins);
                                      // "-" for standard output
  PictureWriteOptions WriteOptions;   // -Quality, -Dither
  std::string OutputFormat = ".png";  // of the output "-" (-Format)
  std::string LastInputPath;          // expanded
  std::string LastFolder;
  // Inputs, masks or switch values that could not be used, one text each
  // naming the file and the reason.
  std::vector<std::string> Failures;
};

struct CommandLineOutcome {
  CommandLineState Parse;
  bool OutputWritten = false;
  std::string OutputError;  // why the requested output was not written
  int32_t WorkWidth = 0;    // the work canvas: the bounds of all layers
  int32_t WorkHeight = 0;
  // 0 when everything asked for was done; 1 when an input could not be read
  // or a requested output was not written.
  int ExitStatus() const {
    return (!Parse.Failures.empty() || (!Parse.OutputPath.empty() && !OutputWritten)) ? 1 : 0;
  }
};

// Message boxes of the batch mode: the help text, a mask that failed (its
// path as the only text). `detail` carries the reason where there is one.
using CommandLineMessageSink =
    std::function<void(const std::string& text, const std::string& detail)>;

// The help text, lines ending in two carriage returns as message boxes show it.
std::string GetCommandLineHelp(const std::string& appName);
// The same text for a terminal: one line feed per line.
std::string CommandLineHelpForTerminal(const std::string& appName);

// Writes the flattened picture to the output path, or to standard output
// (encoded in full first, in OutputFormat) when the path is "-".
FileResult WritePictureOutput(const CommandLineState& state, const Bitmap& picture);

// Parses arguments (without the program name). Loads every input as it goes;
// a failing value is reported and skipped.
CommandLineState ParseCommandLine(TRasImageManager& manager, const std::vector<std::string>& args,
                                  TRasImageList& list, const CommandLineMessageSink& show);

// Parse, size the work canvas from the bounds of all layers, write the
// output: ".ris"/".riz" as a project, anything else (or when the project
// save fails) flattened over the canvas fill colour and written by extension.
CommandLineOutcome RunCommandLine(TRasImageManager& manager, const std::vector<std::string>& args,
                                  TRasImageList& list, TColor canvasFillColour,
                                  const CommandLineMessageSink& show);

}  // namespace tv
