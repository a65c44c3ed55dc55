// EditorDialogs: every dialog and question a command asks goes through this
// small interface, so that Qt Test can answer them offscreen. The editor
// installs QtEditorDialogs (dialogs/qt_editor_dialogs.h: real modal
// dialogs); tests install their own
// (tests/app/app_test_support.h: ScriptedDialogs) and queue the answers.
//
//   frame.SetDialogs(&scripted);            // a test answers the next questions
//   if (!frame.Dialogs().Confirm(title, q)) return;
//   auto v = frame.Dialogs().InputTwoValues(req);   // nothing on Cancel
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "engine/colour.h"

namespace tv::app {

// The two-number dialog (TRasValueInputDlg).
struct TwoValueRequest {
  QString Title;
  QString Caption1, Caption2;
  int Value1 = 0, Value2 = 0;
  bool RatioMode = false;    // show "Remain Ratio" and couple the boxes
  bool RatioChecked = true;  // its start state
};

// A file dialog: Title, a start folder and Qt filter strings
// ("Pictures (*.bmp *.jpg)", ...); SelectedFilter is the one shown first.
struct FileRequest {
  QString Title;
  QString Folder;
  QStringList Filters;
  QString SelectedFilter;
  QString DefaultSuffix;
};

// The Text tool's question: the words, the font family and the size in
// pixels of the picture.
struct TextStampRequest {
  QString Text;
  QString Family;
  int PixelSize = 32;
};

class EditorDialogs {
 public:
  virtual ~EditorDialogs() = default;
  // Plain result and error messages (OK only).
  virtual void ShowMessage(const QString& title, const QString& text) = 0;
  virtual void ShowError(const QString& title, const QString& text) = 0;
  // A Yes/No question: true for Yes.
  virtual bool Confirm(const QString& title, const QString& question) = 0;
  // Two integers; nothing on Cancel.
  virtual std::optional<std::pair<int, int>> InputTwoValues(const TwoValueRequest& r) = 0;
  // A question with three answers (Save / Discard / Cancel, Replace / Add /
  // Cancel): 0 or 1 for the first two, 2 for the last, which is also what
  // Escape and closing the box answer.
  virtual int AskThree(const QString& title, const QString& question, const QString& answer0,
                       const QString& answer1, const QString& cancel) = 0;
  // One of two choices (TAskLayerDlg): 0 or 1, -1 on Cancel.
  virtual int AskChoice(const QString& title, const QString& question, const QString& item0,
                        const QString& item1) = 0;
  // A line of text; nothing on Cancel. Password answers are never echoed.
  virtual std::optional<QString> AskText(const QString& title, const QString& label,
                                         const QString& initial, bool password) = 0;
  virtual std::optional<TColor> PickColor(const QString& title, TColor initial) = 0;
  // Empty on Cancel.
  virtual QStringList OpenFileNames(const FileRequest& r, bool several) = 0;
  virtual QString SaveFileName(const FileRequest& r) = 0;
  // The Text tool's dialog; nothing on Cancel.
  virtual std::optional<TextStampRequest> InputTextStamp(const TextStampRequest& initial) = 0;
};

}  // namespace tv::app
