// The batch run of a picture output with the layers streamed: the bottom
// layer is decoded first, each layer is painted onto the canvas as soon as
// it and every layer below it are in, and its pixels go back to a small pool
// for the next decode. Memory stays at the canvas plus a few layers however
// many there are, and the output file is encoded while the top layer is
// still being painted. Output, texts and exit status are RunCommandLine's.
#pragma once
#include <string>
#include <vector>

#include "engine/colour.h"
#include "engine/ras_image.h"
#include "model/batch/command_line.h"

namespace tv {

class TRasImageManager;

// RunCommandLine for a run that ends after its output: for a picture output
// the layers are streamed and `list` stays empty; a project output, or no
// output at all, goes through RunCommandLine itself and fills `list`.
// The manager's progress and cursor events must not be bound: layers are
// read on several threads.
CommandLineOutcome RunCommandLineStreamed(TRasImageManager& manager,
                                          const std::vector<std::string>& args, TRasImageList& list,
                                          TColor canvasFillColour,
                                          const CommandLineMessageSink& show);

}  // namespace tv
