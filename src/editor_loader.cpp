#include "editor_loader.h"

#include <dlfcn.h>

#include <cstdio>

#include "model/shell/app_info.h"

namespace tv {

std::string EditorModulePath() { return LibraryPath() + kEditorModuleName; }

int RunEditorModule(int argc, char** argv) {
  const std::string path = EditorModulePath();
  // RTLD_LOCAL: the module keeps its copy of the core to itself.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    std::fprintf(stderr,
                 "%s: the editor cannot start: its module \"%s\" could not be opened (%s).\n"
                 "The batch mode works without it: %s -Inn picture.jpg -Out result.jpg -Close\n",
                 AppName().c_str(), path.c_str(), why ? why : "unknown error", AppName().c_str());
    return 1;
  }
  using Entry = int (*)(int, char**);
  auto entry = reinterpret_cast<Entry>(dlsym(module, "TollvaneEditorMain"));
  if (!entry) {
    std::fprintf(stderr, "%s: the editor cannot start: \"%s\" is not the editor module.\n",
                 AppName().c_str(), path.c_str());
    return 1;
  }
  // The module stays loaded until the process ends: Qt's exit handlers run
  // code from it.
  return entry(argc, argv);
}

}  // namespace tv
