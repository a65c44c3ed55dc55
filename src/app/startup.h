// The start-up sequence of the editor, in its order: service objects, the
// frame's lists and defaults, the settings file, the command line, the brush
// library, the sample project; and the matching shutdown.
#pragma once
#include <string>
#include <vector>

#include "app/frame/ras_frame.h"
#include "model/batch/command_line.h"

namespace tv::app {

class TGProgressDlg;

// Holds the service objects for the life of the editor: the settings file is
// located and installed, then the services are created in their order; they
// are released in reverse order, each writing its own section.
class EditorServices {
 public:
  EditorServices();
  ~EditorServices();
  EditorServices(const EditorServices&) = delete;
  EditorServices& operator=(const EditorServices&) = delete;
};

struct FrameStartup {
  std::vector<std::string> Args;  // without the program name
  CommandLineRunner RunCommandLine;
  CommandLineMessageSink ShowMessage;
  std::string SamplePath;  // the project opened when nothing was loaded
  TGProgressDlg* Progress = nullptr;
};

// Steps 2 to 7 of the frame (defaults, settings, command line, brushes,
// sample, events and pages). Returns the command line's outcome.
CommandLineOutcome StartFrame(TRasFrame& frame, const FrameStartup& s);
// At exit: the progress events are unbound, then the frame's settings written.
void ShutdownFrame(TRasFrame& frame);

}  // namespace tv::app
