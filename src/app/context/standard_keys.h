// The keys a desktop user tries first, added to the editor's own commands:
// Ctrl+N / Ctrl+O, the zoom keys, F1, Delete, Ctrl+Q, and one letter per
// tool. They are extra shortcuts: each command keeps its own first key, which
// menus and tool tips show; a command without one shows the added key.
#pragma once

class QKeySequence;

namespace tv::app {

class EditorActions;

struct StandardKey {
  const char* Id;   // the command's action
  const char* Key;  // in QKeySequence's portable text ("Ctrl+N")
};

// The table, for tests and the user's guide.
const StandardKey* StandardKeys(int& count);

// Adds each key of the table to its command when the command exists and
// does not have it yet (the frame and the main form each call it once their
// commands are registered).
void AddStandardKeys(EditorActions& actions);

}  // namespace tv::app
