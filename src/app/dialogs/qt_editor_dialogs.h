// QtEditorDialogs: the editor's answers to the questions of EditorDialogs
// (context/editor_dialogs.h), as real modal dialogs over a parent window.
#pragma once
#include "app/context/editor_dialogs.h"

class QWidget;

namespace tv::app {

// The real dialogs, modal over parent.
class QtEditorDialogs : public EditorDialogs {
 public:
  // Only the pointer is kept, and no destructor here deletes it, so the parent widget stays owned
  // by the caller.
  explicit QtEditorDialogs(QWidget* parent) : parent_(parent) {}
  void ShowMessage(const QString& title, const QString& text) override;
  void ShowError(const QString& title, const QString& text) override;
  bool Confirm(const QString& title, const QString& question) override;
  std::optional<std::pair<int, int>> InputTwoValues(const TwoValueRequest& r) override;
  int AskThree(const QString& title, const QString& question, const QString& answer0,
               const QString& answer1, const QString& cancel) override;
  int AskChoice(const QString& title, const QString& question, const QString& item0,
                const QString& item1) override;
  std::optional<QString> AskText(const QString& title, const QString& label, const QString& initial,
                                 bool password) override;
  std::optional<TColor> PickColor(const QString& title, TColor initial) override;
  // The flag chooses between picking one file and picking several; the answer is a list in both
  // cases.
  QStringList OpenFileNames(const FileRequest& r, bool several) override;
  QString SaveFileName(const FileRequest& r) override;
  // Takes the whole request as the starting values and gives back an edited request rather than
  // separate fields.
  std::optional<TextStampRequest> InputTextStamp(const TextStampRequest& initial) override;

 private:
  // The parent of every dialog these overrides open; the constructor stores it without checking
  // it.
  QWidget* parent_;
};

}  // namespace tv::app
