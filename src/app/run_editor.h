// The editor's entry point: creates the Qt application, runs the start-up
// sequence, shows the main window and runs until it closes.
#pragma once

namespace tv::app {

int RunEditor(int argc, char** argv);

}  // namespace tv::app

namespace tv {
using app::RunEditor;
}  // namespace tv
