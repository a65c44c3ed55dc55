// The frame's brush library commands: the library read at start-up, kept in
// step with the brush folder while the program runs and written at exit, the
// "Brushes" menu (one item per brush), the brush browser, "Add Active Image
// To Brushes", "Make Active Image as Brush", "Load Brushes" and "Save
// Brushes". The library itself is TRasFrame::BrushList (the library file's
// brushes, the run's own and the folder's pictures: BrushLibrarySync); the
// brush chosen for painting is a full copy in the paint tools' brush.
//
//   frame.Brushes().Load();              // start-up, after the command line
//   frame.Brushes().SelectBrush(2);      // the paint tools' brush, image-brush mode
//   frame.Brushes().FillMenu(brushMenu); // the main form's "Brush" menu
//   frame.Brushes().Save();              // exit
#pragma once
#include <QObject>
#include <functional>
#include <string>

#include "engine/ras_image.h"
#include "model/document/brush_library.h"

class QMenu;
class QTimer;
class QWidget;

namespace tv::app {

class TDirectoryWatch;
class TImageListDlg;
class TRasFrame;

// "Spray Paint", the tool mode that stamps the chosen brush.
inline constexpr int kImageBrushMode = 7;

class TBrushCommands : public QObject {
  Q_OBJECT

 public:
  explicit TBrushCommands(TRasFrame& frame);
  ~TBrushCommands() override;

  // The library file's folder; BrushFolder() unless set (tests).
  std::string Folder;
  std::string LibraryFolder();

  // Reads the library (the file, the folder's pictures, the built-in brush
  // when both give nothing), selects "Circle01" or the first brush and
  // rebuilds the menus. Problems with the file go to the status bar.
  // From then on the folder is watched, once: each change (after a quiet
  // ReloadDelayMs) is applied by FolderChanged.
  void Load();
  // Applies a change of the brush folder (BrushLibrarySync::Refresh) and
  // keeps the brush chosen for painting. While a dialog holds the frame the
  // change waits until it closes.
  void FolderChanged();
  void SetReloadDelayMs(int ms);
  TDirectoryWatch* FolderWatch() const { return watch_; }
  // Writes the library without the folder's pictures. Errors go to stderr:
  // the program is closing.
  bool Save();

  // Makes the brush the paint tools' source (TToolController::Brush, the
  // chosen brush's one home) and rebuilds their stamp; false when the index
  // is out of range.
  bool SelectBrush(int index);
  bool SelectBrushByName(const std::string& name);
  int SelectedBrush() const { return selected_; }
  // The chosen brush (or layer) for painting, as the paint tools hold it.
  const TRasImage& BrushSource() const;
  // The list changed (the main form's own "Brushes" menu may follow).
  std::function<void(const TRasImageList&)> OnBrushListChanged;

  // Fills the "Brushes" submenu and tells OnBrushListChanged.
  void RebuildBrushMenu();
  QMenu* BrushesMenu() const { return brushesMenu_; }
  // "Brushes", the library commands.
  void FillMenu(QMenu* brushMenu);

  // The commands (also reached through their actions).
  // The brush browser: the library in the image list dialog; "Apply" or a
  // double-click paints with the selected brush.
  void BrushBrowser();
  // Called with the browser before it shows (tests answer it from here).
  std::function<void(TImageListDlg&)> OnBrowserShown;
  void AddActiveImageToBrushes();
  void MakeActiveImageAsBrush();
  // The same two commands for the layer at an index of the project (a
  // layer's own menu in the layers panel): it becomes the active layer
  // first. False for an index out of range or a layer without a picture.
  bool AddLayerToBrushes(int layerIndex);
  bool MakeLayerBrush(int layerIndex);
  void LoadBrushesClick();
  void SaveBrushesClick();

 private:
  // The active layer's shown picture exists (its mask on the Mask tab).
  bool ActiveImageShown() const;
  // The active layer rendered alone on black with its Alpha and mask, and a
  // copy of its mask, both limited to the brush size.
  bool ActiveLayerAsBrush(Bitmap& image, Bitmap& mask);
  void ChooseForPainting(int index);
  // The brush becomes the paint tools' source and their stamp is rebuilt.
  void PaintWith(const TRasImage& brush);
  // Where the selected brush went after the list changed under it.
  void FollowSelection();
  // The browser's top-left corner: 10 pixels above the bottom of the button
  // that opened it.
  QWidget* BrowserButton() const;

  TRasFrame& frame_;
  QMenu* brushesMenu_;
  int selected_ = -1;
  uint64_t selectedUid_ = 0;
  BrushLibrarySync sync_;
  TDirectoryWatch* watch_ = nullptr;
  int reloadDelayMs_ = 250;
  bool changePending_ = false;  // a folder change came while a dialog was open
  QTimer* retry_ = nullptr;     // looks again while the dialog stays open

 signals:
  // After each applied folder change (whether or not the list changed).
  void FolderRead();
};

}  // namespace tv::app
