// TMainForm: the main window, one editor frame and the main menu. The menu
// items are the frame's actions (EditorActions), so a menu item, its tool
// button and its keys are one command, and a check mark is the action's
// (refreshed whenever a menu opens).
//
// Menus: File, Layer, Edit, Settings, Display, Brush, Help. Closing asks
// Save / Discard / Cancel only when the project has unsaved changes; the
// question goes through the frame's dialogs, so tests answer it.
#pragma once
#include <QMainWindow>
#include <functional>

#include "app/frame_services.h"
#include "app/services/help_commands.h"

class QMenu;

namespace tv {
class SettingsStore;
}

namespace tv::app {

class TRasFrame;
class TShellServices;
struct MakerSettings;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(const FrameServices& services, QWidget* parent = nullptr);
  ~TMainForm() override;

  TRasFrame* RasFrame() const { return frame_; }
  TShellServices* Shell() const { return shell_; }
  // "%s (%s) " with the program name and version.
  static QString CaptionText();
  // "Name.ris* – Tollvane": the project's file name ("Untitled" without
  // one), a "*" while it has unsaved changes, and the program's name.
  QString TitleText() const;
  // Asks the closing question (off in most tests).
  bool ConfirmClose = true;
  // Runs once, the first time the window is shown.
  std::function<void()> OnFirstShow;

  // At exit, beside the frame's keys: the sections nothing reads back,
  // "Application Info" (name and folder of the program) and the maker's
  // name, contact address and the date of writing.
  void WriteInformation(SettingsStore& s) const;

  QMenu* mnuFile;
  QMenu* mnuLayer;
  QMenu* mnuEdit;
  QMenu* mnuSettings;
  QMenu* mnuDisplay;
  QMenu* mnuBrush;
  QMenu* mnuHelp;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // The hint of the item under the pointer goes to the frame's status panel 0.
  bool event(QEvent* e) override;

 private:
  int docListener_ = 0;
  void BuildMenus();
  void RegisterFormCommands();
  QMenu* AddMenu(QMenu* parent, const char* name, const char* caption);
  void AddActions(QMenu* menu, std::initializer_list<const char*> ids);
  TRasFrame* frame_;
  TShellServices* shell_;
  HelpLinks links_;
  QString makerName_, makerContact_;
  bool shown_ = false;
};

}  // namespace tv::app
