// The start-up sequence of the editor, in its order: service objects, the
// frame's lists and defaults, the settings file, the command line, the brush
// library, the sample project; and the matching shutdown.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/frame/ras_frame.h"
#include "model/batch/command_line.h"
#include "model/shell/settings_file.h"

namespace tv::app {

class TGProgressDlg;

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
// At exit: the progress events are unbound, then the frame's settings put
// into the store (the file is written once, by WriteSettingsAtExit).
void ShutdownFrame(TRasFrame& frame);

class EditorServices;
// The last step, after every window has put its values into the store: the
// services put theirs and the file is written once. A failure (a full disk,
// a folder gone) is said on standard error and through show. False then.
bool WriteSettingsAtExit(EditorServices& services, SettingsFile& file,
                         const std::function<void(const std::string&)>& show);

}  // namespace tv::app
