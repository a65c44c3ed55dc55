// The editor as a module: the executable opens it with dlopen only when a
// window is wanted, so that a batch run never loads Qt. The entry point is
// the only symbol it exports.
#include "app/run_editor.h"

extern "C" __attribute__((visibility("default"))) int TollvaneEditorMain(int argc, char** argv) {
  return tv::app::RunEditor(argc, argv);
}
