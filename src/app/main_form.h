// TMainForm: the main window, one editor frame and the main menu. The menu
// items are the frame's actions (EditorActions), so a menu item, its tool
// button and its keys are one command.
#pragma once
#include <QMainWindow>
#include <functional>

class QMenu;

namespace tv::app {

class TRasFrame;
class TShellServices;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  TRasFrame* RasFrame() const { return frame_; }
  TShellServices* Shell() const { return shell_; }
  // "%s (%s) " with the program name and version.
  static QString CaptionText();
  // Asks before closing (off in tests).
  bool ConfirmClose = true;
  // Runs once, the first time the window is shown.
  std::function<void()> OnFirstShow;

  QMenu* mnuFile;
  QMenu* mnuSettings;
  QMenu* mnuDisplay;
  QMenu* mnuHelp;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildMenus();
  TRasFrame* frame_;
  TShellServices* shell_;
  bool shown_ = false;
};

}  // namespace tv::app
