// The frame's brush library commands: the library read at start-up and
// written at exit, the "Brushes" menu (one item per brush), "Add Active
// Image To Brushes", "Make Active Image as Brush", "Load Brushes" and
// "Save Brushes". The library itself is TRasFrame::BrushList; the brush
// chosen for painting is a full copy in BrushSource.
//
//   frame.Brushes().Load();              // start-up, after the command line
//   frame.Brushes().SelectBrush(2);      // copy into BrushSource, image-brush mode
//   frame.Brushes().FillMenu(brushMenu); // the main form's "Brush" menu
//   frame.Brushes().Save();              // exit
#pragma once
#include <QDateTime>
#include <QObject>
#include <functional>
#include <string>

#include "engine/ras_image.h"

class QFileSystemWatcher;
class QMenu;
class QTimer;

namespace tv::app {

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

  // Reads the library (with its fall-backs), selects "Circle01" or the first
  // brush and rebuilds the menus. Problems with the file go to the status bar.
  // From then on the folder is watched: when the library file itself changes
  // on disk (replaced, rewritten, deleted) the library is read again, a
  // quarter second after the last change. Other files coming and going do
  // not throw away brushes added since.
  void Load();
  // Debounce of the folder watch, in ms.
  int ReloadDelayMs = 250;
  // Writes the library (nothing for an empty one). Errors go to stderr: the
  // program is closing.
  bool Save();

  // Copies the brush into BrushSource and calls OnBrushSelected; false when
  // the index is out of range.
  bool SelectBrush(int index);
  bool SelectBrushByName(const std::string& name);
  int SelectedBrush() const { return selected_; }
  // The chosen brush (or layer) for painting.
  TRasImage BrushSource;
  // The paint tools build their stamp from BrushSource here.
  std::function<void()> OnBrushSelected;
  // The list changed (the main form's own "Brushes" menu may follow).
  std::function<void(const TRasImageList&)> OnBrushListChanged;

  // Fills the "Brushes" submenu and tells OnBrushListChanged.
  void RebuildBrushMenu();
  QMenu* BrushesMenu() const { return brushesMenu_; }
  // "Brushes", the library commands.
  void FillMenu(QMenu* brushMenu);

  // The commands (also reached through their actions).
  void AddActiveImageToBrushes();
  void MakeActiveImageAsBrush();
  void LoadBrushesClick();
  void SaveBrushesClick();

 private:
  // The active layer's shown picture exists (its mask on the Mask tab).
  bool ActiveImageShown() const;
  // The active layer rendered alone on black with its Alpha and mask, and a
  // copy of its mask, both limited to the brush size.
  bool ActiveLayerAsBrush(Bitmap& image, Bitmap& mask);
  void ChooseForPainting(int index);
  // Size and time of the library file ({-1, null} when missing).
  std::pair<qint64, QDateTime> FileStamp();
  void FolderChanged();

  TRasFrame& frame_;
  QMenu* brushesMenu_;
  int selected_ = -1;
  bool libraryUnread_ = false;  // the file exists but could not be read
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* reload_ = nullptr;
  std::pair<qint64, QDateTime> stamp_;  // of the file as last read
};

}  // namespace tv::app
