// TImageListDlg: a translucent tool window that shows a list of layer
// records as large thumbnails (a TRasListBoxFrame) to pick one, add pictures
// and brush files to the list, delete one, resize the thumbnails and change
// the window's opacity. The editor's brush browser:
//
//   TImageListDlg dlg(frame.Dialogs(), frame.Manager(), &frame);
//   dlg.setWindowTitle(Tr("Brush List"));
//   dlg.TRasListBoxFrame1->SetShowMask(false);
//   dlg.TRasListBoxFrame1->SetList(&frame.BrushList());
//   if (dlg.exec() == QDialog::Accepted || dlg.Chosen) ... ItemIndex() ...
//
// Adding and deleting change the attached list at once; "Apply" and a
// double-click on a thumbnail pick the selected item, "Exit", Escape and a
// click on empty space close without a pick.
//
// Settings (section "TImageListDlg"): "gAlpha" (written, never applied),
// "FLastOpenRoot" (the add dialog's folder), "FthumbW", "FthumbH".
#pragma once
#include <QDialog>
#include <QString>

class QSlider;
class QToolButton;

namespace tv {
class SettingsStore;
class TRasImageManager;
}  // namespace tv

namespace tv::app {

class EditorDialogs;
class TRasListBoxFrame;

class TImageListDlg : public QDialog {
  Q_OBJECT

 public:
  TImageListDlg(EditorDialogs& dialogs, TRasImageManager& manager, QWidget* parent = nullptr);
  ~TImageListDlg() override;

  // The window's opacity for the whole run (0..255): each opening applies
  // it, and then, when the settings file exists, sets it back to 255, so a
  // change carries over to the next opening only.
  static int DialogOpacity;
  // Longest side of a picture added to the list.
  static constexpr int kMaxAddedSide = 300;

  // Closed by a double-click on a thumbnail.
  bool Chosen = false;
  // The add dialog's folder.
  QString LastOpenRoot;

  // The buttons' commands.
  void IncThumbSizeClick();
  void DecThumbSizeClick();
  void AddClick();
  void DeleteClick();
  // The window's opacity as the track bar sets it (50..255).
  void SetOpacity(int value);

  QWidget* Panel1;
  QToolButton* btnIncThumbSize;
  QToolButton* btnDecThumbSize;
  QToolButton* btnAdd;
  QToolButton* btnDelete;
  QToolButton* btnOK;
  QToolButton* btnCancel;
  TRasListBoxFrame* TRasListBoxFrame1;
  QSlider* tkbarAlpha;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void ReadSettings(const SettingsStore& store);
  void WriteSettings(SettingsStore& store) const;
  void FollowShape();

  EditorDialogs& dialogs_;
  TRasImageManager& manager_;
};

}  // namespace tv::app
