// Opens the editor module that lies beside the executable and runs the
// editor from it. The executable itself links no Qt.
#pragma once
#include <string>

namespace tv {

inline constexpr const char* kEditorModuleName = "tollvane-editor.so";

// Runs the editor; when the module cannot be opened, prints why to stderr
// and returns 1.
int RunEditorModule(int argc, char** argv);
// The module's full path (AppPath() + kEditorModuleName).
std::string EditorModulePath();

}  // namespace tv
