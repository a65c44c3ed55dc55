// The frame's edit services: the undo history (every named command is one
// step; a tool's gesture is one step from its EditorContext::SaveUndo to the
// button's release), the clipboard commands, "Paste to Image Editor" and
// the debug key sequence.
//
//   frame.SaveUndo(layer);          // a gesture starts on the layer
//   frame.Actions().Trigger("acUndo");
//   frame.Edit().FillMenu(editMenu);  // Undo, Redo, History, Clip Board
//
// Ctrl+Z is plain Undo (Ctrl+U too); Redo is Ctrl+Shift+Z or Ctrl+Y. The
// history's memory budget is the setting [History] BudgetMB (default a
// quarter of physical memory, at most 2048).
//
// "Paste to Image Editor" writes the clipboard's picture to a temporary PNG
// and starts the program named in the settings file ([Clipboard]
// ImageEditor, default "xdg-open") with that file as its one argument: an
// argument vector, never a shell. The temporary files are removed at exit.
#pragma once
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/bitmap.h"
#include "model/document/history.h"

class QMenu;

namespace tv::app {

class TRasFrame;

inline constexpr const char* kClipboardSection = "Clipboard";
inline constexpr const char* kImageEditorKey = "ImageEditor";
inline constexpr const char* kDefaultImageEditor = "xdg-open";
inline constexpr const char* kHistorySection = "History";
inline constexpr const char* kHistoryBudgetKey = "BudgetMB";

class TEditCommands : public QObject {
  Q_OBJECT

 public:
  explicit TEditCommands(TRasFrame& frame);
  ~TEditCommands() override;

  History& Hist() { return history_; }

  void Undo();
  void Redo();
  // Undoes or redoes until count steps are applied (the History menu).
  void JumpTo(size_t count);
  void Copy();
  void Paste();
  void CopyActiveLayer();
  void PasteToImageEditor();

  // "Undo", "Redo", the "History" submenu, then the "Clip Board" submenu.
  void FillMenu(QMenu* editMenu);

  // The typed-key buffer of Ctrl+Q, Ctrl+J, Ctrl+K ("QJK" toggles debug mode).
  const QString& TypedKeys() const { return typedKeys_; }
  // Debug mode turned on or off (the "Debug" menu follows).
  std::function<void(bool)> OnDebugModeChanged;
  // Starts the external editor; tests replace it. Returns false when the
  // program could not be started.
  std::function<bool(const QString& program, const QStringList& args)> StartProgram;

  // Esc: debug mode off (tool bar and menu follow), nothing when it is off.
  void LeaveDebugMode();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void TypeKey(QChar letter);
  void ToggleDebugMode();
  void SetClipboardImage(const QImage& image);
  void AfterLayerChange();

  TRasFrame& frame_;
  void FillHistoryMenu(QMenu* menu);

  History history_;
  QString typedKeys_;
  QStringList tempFiles_;
};

// A 24-bit bitmap from any QImage (alpha is dropped); empty for a null image.
Bitmap BitmapFromImage(const QImage& image);

}  // namespace tv::app
