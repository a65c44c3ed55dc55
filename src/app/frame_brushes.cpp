/*
 * Keeps the frame's brush library in frame_.BrushList and the brush used for painting as a copy in
 * BrushSource, with selected_ holding the list index it came from or -1. The constructor registers
 * four editor actions with their enable rules. Load reads the library file from LibraryFolder; on
 * its first call it also sets up a folder and file watch whose events restart a single-shot timer,
 * and that timer re-reads the file only when its size or time differs from stamp_. Every change to
 * BrushList ends in RebuildBrushMenu, which refills the submenu and reports the list through
 * OnBrushListChanged.
 */
#include "app/frame_brushes.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QTimer>
#include <cstdio>

#include "app/current_page.h"
#include "app/editor_actions.h"
#include "app/editor_dialogs.h"
#include "app/ras_frame.h"
#include "app/tab_control_color.h"
#include "app/tr.h"
#include "model/app_info.h"
#include "model/brush_library.h"
#include "model/ras_image_manager.h"

namespace tv::app {

namespace {
constexpr int kMaskTab = 1;  // Image, Mask, Red, Green, Blue
}

TBrushCommands::TBrushCommands(TRasFrame& frame) : QObject(&frame), frame_(frame) {
  brushesMenu_ = new QMenu(Tr("Brushes"), &frame);
  brushesMenu_->setObjectName(QStringLiteral("mnuBrushes"));
  EditorActions& a = frame.Actions();
  a.Add({"acAddToBrushes", "Add Active Image To Brushes",
         "Add the active layer, as it looks on black, to the brush library"},
        [this] { AddActiveImageToBrushes(); });
  a.Add({"acMakeBrush", "Make Active Image as Brush", "Paint with the active layer"},
        [this] { MakeActiveImageAsBrush(); });
  a.Add({"acLoadBrushes", "Load Brushes", "Replace the brush library by brush or picture files",
         {}, "document-open"},
        [this] { LoadBrushesClick(); });
  a.Add({"acSaveBrushes", "Save Brushes", "Save the brush library as a RIS file", {},
         "document-save-as"},
        [this] { SaveBrushesClick(); });
  // Add and Make are enabled only while ActiveImageShown holds; Save is enabled only while the
  // library has at least one brush.
  a.SetEnabledWhen("acAddToBrushes", [this] { return ActiveImageShown(); });
  a.SetEnabledWhen("acMakeBrush", [this] { return ActiveImageShown(); });
  a.SetEnabledWhen("acSaveBrushes", [this] { return !frame_.BrushList.empty(); });
}

// Runs after the frame's own destructor (a child QObject): frame_ must not be
// used here; BrushSource frees its bitmaps itself.
TBrushCommands::~TBrushCommands() = default;

std::string TBrushCommands::LibraryFolder() {
  // Folder is resolved once: the first call with it empty stores BrushFolder(), and later calls
  // return that stored string; a value set beforehand is kept as is.
  if (Folder.empty()) Folder = BrushFolder();
  return Folder;
}

std::pair<qint64, QDateTime> TBrushCommands::FileStamp() {
  const QFileInfo f(QString::fromStdString(LibraryFolder() + kBrushLibraryFileName));
  // A missing file gives {-1, null time}, which never equals an existing file's stamp, so both
  // deleting and re-creating the library count as changes.
  if (!f.exists()) return {-1, QDateTime()};
  return {f.size(), f.lastModified()};
}

void TBrushCommands::FolderChanged() {
  // The current stamp is compared with the one taken at the last Load, so events for other files
  // in the folder leave the list, and any brushes added since, untouched.
  if (FileStamp() != stamp_) Load();
}

void TBrushCommands::Load() {
  // The watch is set up once, on the first Load; later calls only re-read the file and add its
  // path if it has appeared.
  if (!watcher_) {
    watcher_ = new QFileSystemWatcher(this);
    reload_ = new QTimer(this);
    reload_->setSingleShot(true);
    connect(reload_, &QTimer::timeout, this, [this] {
      frame_.Actions().RunQuiet([this] { FolderChanged(); });
    });
    // The folder reports files replaced, added and deleted; the file itself
    // reports being rewritten in place.
    const auto later = [this] { reload_->start(ReloadDelayMs); };
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, later);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, later);
    ForceFolder(LibraryFolder());
    watcher_->addPath(QString::fromStdString(LibraryFolder()));
  }
  const QString file = QString::fromStdString(LibraryFolder() + kBrushLibraryFileName);
  // A file that was deleted or replaced can drop out of the watcher's list, so each Load checks it
  // and adds it again when it exists.
  if (QFileInfo::exists(file) && !watcher_->files().contains(file)) watcher_->addPath(file);
  // The stamp is taken before reading, so a change that lands during the read still differs at the
  // next check and causes another reload.
  stamp_ = FileStamp();
  const BrushLibraryLoad r = LoadBrushLibrary(frame_.Manager(), LibraryFolder(), frame_.BrushList);
  // libraryUnread_ records a failed read; it is handed to SaveBrushLibrary and cleared only after
  // a successful save.
  libraryUnread_ = !r.Error.empty();
  if (libraryUnread_) frame_.SetStatusText(0, QString::fromStdString(r.Error));
  // selected_ is reset first, so when r.Selected is out of range (for example with an empty
  // library) the selection stays -1 and BrushSource keeps its previous contents.
  selected_ = -1;
  SelectBrush(r.Selected);
  RebuildBrushMenu();
}

bool TBrushCommands::Save() {
  const FileResult r =
      SaveBrushLibrary(frame_.Manager(), LibraryFolder(), frame_.BrushList, libraryUnread_);
  if (!r) std::fprintf(stderr, "%s\n", r.Message().c_str());
  if (r) libraryUnread_ = false;
  return r.Ok();
}

bool TBrushCommands::SelectBrush(int index) {
  // With 3 brushes, indices 0 to 2 are copied; 3 or -1 return false and change neither BrushSource
  // nor selected_.
  if (index < 0 || index >= static_cast<int>(frame_.BrushList.size())) return false;
  frame_.Manager().CopyImage(*frame_.BrushList[index], BrushSource);
  selected_ = index;
  if (OnBrushSelected) OnBrushSelected();
  return true;
}

bool TBrushCommands::SelectBrushByName(const std::string& name) {
  // Whatever index FindBrushByName returns goes through SelectBrush's range check, so an index
  // outside the list returns false.
  return SelectBrush(FindBrushByName(frame_.BrushList, name));
}

void TBrushCommands::ChooseForPainting(int index) {
  // The tool mode changes only when the selection succeeded.
  if (SelectBrush(index)) frame_.ToolMode = kImageBrushMode;
}

void TBrushCommands::RebuildBrushMenu() {
  // clear() deletes the actions the menu owns, together with their connections, so the indices
  // captured below always match the current list.
  brushesMenu_->clear();
  for (size_t i = 0; i < frame_.BrushList.size(); ++i) {
    const int index = static_cast<int>(i);
    QAction* item = brushesMenu_->addAction(QString::fromStdString(frame_.BrushList[i]->Name));
    item->setData(index);
    connect(item, &QAction::triggered, this, [this, index] {
      frame_.Actions().Run(Tr("Brushes"), [this, index] { ChooseForPainting(index); });
    });
  }
  if (OnBrushListChanged) OnBrushListChanged(frame_.BrushList);
}

void TBrushCommands::FillMenu(QMenu* brushMenu) {
  const EditorActions& a = frame_.Actions();
  brushMenu->addMenu(brushesMenu_);
  brushMenu->addSeparator();
  brushMenu->addAction(a.Get("acAddToBrushes"));
  brushMenu->addAction(a.Get("acMakeBrush"));
  brushMenu->addSeparator();
  brushMenu->addAction(a.Get("acLoadBrushes"));
  brushMenu->addAction(a.Get("acSaveBrushes"));
  // The item states are refreshed each time the menu is about to open, so the enable rules see the
  // current layer and list.
  connect(brushMenu, &QMenu::aboutToShow, &frame_.Actions(), &EditorActions::RefreshStates);
}

bool TBrushCommands::ActiveImageShown() const {
  const PRasImage layer = frame_.ActiveLayer();
  if (!layer) return false;
  const auto* tabs = frame_.findChild<TTabControlColor*>();
  // The mask is tested only when the active-layer page is current and the tab control is on the
  // Mask tab; on any other page or tab, or when no TTabControlColor child is found, the layer's
  // Image is tested.
  const bool maskTab = frame_.CurrentPage() == kPageActiveLayer && tabs &&
                       tabs->currentIndex() == kMaskTab;
  const Bitmap* shown = maskTab ? layer->Mask.get() : layer->Image.get();
  return shown && shown->HasPixels();
}

bool TBrushCommands::ActiveLayerAsBrush(Bitmap& image, Bitmap& mask) {
  const PRasImage layer = frame_.ActiveLayer();
  if (!layer || !ActiveImageShown()) return false;
  // When rendering fails, false is returned before mask is touched.
  if (!RenderLayerAlone(*layer, clBlack, true, true, image)) return false;
  // The mask is released first, so a layer with no mask pixels yields an empty mask instead of
  // whatever the caller passed in.
  mask.Release();
  if (layer->Mask && layer->Mask->HasPixels()) mask.Assign(*layer->Mask);
  LimitBitmapSize(image);
  LimitBitmapSize(mask);
  return true;
}

void TBrushCommands::AddActiveImageToBrushes() {
  Bitmap image, mask;
  if (!ActiveLayerAsBrush(image, mask)) return;
  // The name comes from the list size; with 4 brushes the new one is "NewBrush_4". The list
  // changes only in memory, and nothing is written here.
  const std::string name = "NewBrush_" + std::to_string(frame_.BrushList.size());
  AddBrushWithMask(frame_.Manager(), frame_.BrushList, &image, &mask, name);
  RebuildBrushMenu();
}

void TBrushCommands::MakeActiveImageAsBrush() {
  const PRasImage layer = frame_.ActiveLayer();
  if (!layer || !ActiveImageShown()) return;
  // A layer named "Sky" with 5 brushes gives "Sky_5"; the user confirms before any rendering is
  // done.
  const QString name = TrFormat("%s_%d", layer->Name.c_str(), static_cast<int>(frame_.BrushList.size()));
  if (!frame_.Dialogs().Confirm(Tr("Brushes"),
                                TrFormat("Are you sure to Apply new brush [ %s ]?",
                                         name.toUtf8().constData())))
    return;
  Bitmap image, mask;
  if (!ActiveLayerAsBrush(image, mask)) return;
  TRasImage& b = BrushSource;
  // BrushSource is reinitialised and then filled from the rendered bitmaps, with its size taken
  // from the image; the library list itself is not changed.
  frame_.Manager().InitRasImage(b);
  b.Name = name.toStdString();
  b.Image->Assign(image);
  b.Mask->Assign(mask);
  b.Width = image.Width();
  b.Height = image.Height();
  selected_ = -1;  // not a library brush
  if (OnBrushSelected) OnBrushSelected();
  frame_.ToolMode = kImageBrushMode;
}

void TBrushCommands::LoadBrushesClick() {
  FileRequest r;
  r.Title = Tr("Open RIS File");
  r.Folder = QString::fromStdString(frame_.FLastOpenRoot);
  r.Filters = {Tr("RIS file (*.ris *.RIS)"),
               Tr("All Raster File (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.pcx)"),
               Tr("All (*)")};
  r.SelectedFilter = r.Filters.first();
  // Locked is raised while the dialog is open, and the struct's destructor restores the earlier
  // value on every return path, including the early return when no file is chosen.
  const bool wasLocked = frame_.Locked;
  frame_.Locked = true;
  struct Unlock {
    TRasFrame& f;
    bool was;
    ~Unlock() { f.Locked = was; }
  } unlock{frame_, wasLocked};
  const QStringList files = frame_.Dialogs().OpenFileNames(r, true);
  if (files.isEmpty()) return;
  TRasImageManager& m = frame_.Manager();
  // The old library is freed before any file is read, so if every file fails the library ends up
  // empty.
  m.FreeImageList(frame_.BrushList);
  frame_.BrushList.clear();
  // The folder of the first chosen file, with a trailing slash, becomes the start folder of the
  // next open dialog.
  frame_.FLastOpenRoot = QFileInfo(files.first()).absolutePath().toStdString() + "/";
  QStringList failed;
  for (const QString& f : files) {
    const std::string path = f.toStdString();
    const std::string ext = LowerExtension(path);
    // The loader is chosen by the lowercased extension: ".ris" and ".riz" have their own loaders,
    // and anything else, such as ".png", goes to AppendImageFile. Each failure keeps m.LastError,
    // and the loop goes on to the next file.
    const bool ok = ext == ".ris"   ? m.LoadRisFile(path, frame_.BrushList)
                    : ext == ".riz" ? m.LoadRizFile(path, frame_.BrushList)
                                    : m.AppendImageFile(path, frame_.BrushList);
    if (!ok) failed << QString::fromStdString(m.LastError);
  }
  for (auto& brush : frame_.BrushList) LimitBrushSize(*brush);
  // The old index no longer refers to this list; BrushSource keeps the brush chosen before.
  selected_ = -1;
  RebuildBrushMenu();
  if (!failed.isEmpty()) frame_.Dialogs().ShowError(Tr("Load Brushes"), failed.join('\n'));
}

void TBrushCommands::SaveBrushesClick() {
  // This repeats the action's enable rule for direct calls.
  if (frame_.BrushList.empty()) return;
  FileRequest r;
  r.Title = Tr("Save RIS File");
  r.Folder = QString::fromStdString(frame_.FLastSaveRoot);
  r.Filters = {Tr("RIS file (*.ris *.RIS)")};
  r.SelectedFilter = r.Filters.first();
  r.DefaultSuffix = QStringLiteral("ris");
  QString path = frame_.Dialogs().SaveFileName(r);
  if (path.isEmpty()) return;
  // The extension is always ".ris".
  const QFileInfo info(path);
  // "brushes.png" becomes "brushes.ris" in the same folder, "set.RIS" is kept as typed, and
  // because completeBaseName drops only the last suffix, "a.b.png" becomes "a.b.ris".
  if (info.suffix().toLower() != QLatin1String("ris"))
    path = info.dir().filePath(info.completeBaseName() + QStringLiteral(".ris"));
  TRasImageManager& m = frame_.Manager();
  // On failure the manager's LastError is shown; the list is left unchanged either way.
  if (!m.SaveRisFile(path.toStdString(), frame_.BrushList, kBrushLibraryKind))
    frame_.Dialogs().ShowError(Tr("Save Brushes"), QString::fromStdString(m.LastError));
}

}  // namespace tv::app
