// EditorActions: the editor's command registry. Every user command is one
// QAction (caption, shortcuts, tool tip and status hint, check state, icon),
// shared by its menu item, its tool button and its keys, and every command
// runs through one guarded path.
//
// Adding a command is a few lines in the file of its area:
//
//   actions.Add({"acZoomIn", "Zoom In", "Zoom in around the centre",
//                {Qt::Key_PageUp}, "zoom-in"},
//               [this] { ZoomIn(); });
//   actions.AddCheck({"acAlphaOn", "Alpha On/Off"},
//                    [this] { return AlphaOn(); },      // the check mark
//                    [this] { AlphaOnOffClick(); });    // the command
//   menu->addAction(actions.Get("acZoomIn"));           // menus and tool bars
//   toolBar->addAction(actions.Get("acZoomIn"));        // share the action
//   actions.Trigger("acZoomIn");                        // tests drive commands by id
//
// Captions are the program's texts without key names: menus and tool tips
// show the shortcuts as Qt spells them. The id is the action's objectName.
//
// The guard: an exception that leaves a command ends that command only. The
// SaveState hook (installed by the frame) takes a snapshot before each
// command and puts it back on an error, then the error is shown through
// EditorDialogs::ShowError and the program goes on. A command started from
// inside another runs inside the outer command's guard. Pointer and wheel
// handlers use RunQuiet: same snapshot, no message (a zoom past the view's
// range just stops). TGuardedApplication (guarded_application.h) catches
// whatever still escapes an event handler.
#pragma once
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QIcon;
class QWidget;

namespace tv::app {

class EditorDialogs;

struct CommandInfo {
  const char* Id;                 // objectName, e.g. "acZoomIn"
  const char* Caption;            // menu text (translated through Tr)
  const char* Hint = nullptr;     // tool tip and status hint; nullptr: the caption
  QList<QKeySequence> Keys = {};  // the first one is shown in menus
  const char* Icon = nullptr;     // freedesktop icon name (bundled fallback)
};

// The theme's icon of that freedesktop name, else our bundled drawing
// (":/icons/<name>.svg"), else an empty icon.
QIcon EditorIcon(const char* name);

// A bundled drawing (":/icons/....svg") in the application palette's
// colours: under a dark palette its dark outline colour becomes the
// palette's text colour, so the icon stays visible. Read at call time; a
// palette changed later keeps the icons made before.
QIcon BundledIcon(const QString& path);

class EditorActions : public QObject {
  Q_OBJECT

 public:
  // Shortcuts live on host (its window), so they work wherever the focus is
  // inside that window. Widgets that need a key for themselves (a line edit's
  // arrows) take it through ShortcutOverride, as Qt's editors already do.
  EditorActions(QWidget* host, EditorDialogs* dialogs);

  QAction* Add(const CommandInfo& info, std::function<void()> run);
  QAction* AddCheck(const CommandInfo& info, std::function<bool()> checked,
                    std::function<void()> run);
  // Enabled only while `when` holds (read by RefreshStates).
  void SetEnabledWhen(const char* id, std::function<bool()> when);

  QAction* Get(const char* id) const;  // nullptr when unknown
  const std::vector<QAction*>& All() const { return actions_; }
  // Runs the command as a click would (disabled actions do nothing).
  bool Trigger(const char* id);

  // The guarded path. Returns false when the command ended with an error.
  bool Run(const QString& caption, const std::function<void()>& fn);
  bool RunQuiet(const std::function<void()>& fn);
  bool Running() const { return depth_ > 0; }

  // Check marks and enabled states from their getters (after every command
  // and before a menu opens).
  void RefreshStates();

  void SetDialogs(EditorDialogs* dialogs) { dialogs_ = dialogs; }
  EditorDialogs* Dialogs() const { return dialogs_; }
  // Returns a function that restores the state taken now.
  std::function<std::function<void()>()> SaveState;
  // Around every named command (not RunQuiet): the undo history's step.
  std::function<void(const QString& caption)> OnCommandStart;
  std::function<void()> OnCommandEnd;
  // The last error message shown (empty after a command that succeeded).
  QString LastError;

 private:
  struct Entry {
    QAction* action;
    std::function<bool()> checked;
    std::function<bool()> enabled;
  };
  void ApplyInfo(QAction* a, const CommandInfo& info);
  bool Guard(const QString& caption, const std::function<void()>& fn, bool quiet);
  Entry* Find(const char* id);

  QWidget* host_;
  EditorDialogs* dialogs_;
  std::vector<QAction*> actions_;
  std::vector<Entry> entries_;
  int depth_ = 0;
};

}  // namespace tv::app
