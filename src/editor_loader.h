// Opens the editor module (beside the executable in a build tree, in the
// program's library folder once installed) and runs the editor from it.
// The executable itself links no Qt.
#pragma once
#include <string>

namespace tv {

inline constexpr const char* kEditorModuleName = "tollvane-editor.so";

// Runs the editor; when the module cannot be opened, prints why to stderr
// and returns 1.
int RunEditorModule(int argc, char** argv);
// The module's full path (LibraryPath() + kEditorModuleName).
std::string EditorModulePath();

}  // namespace tv
