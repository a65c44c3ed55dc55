/*
 * Runs the brush library commands: reading the library and watching its folder, keeping the chosen
 * brush across list changes, the browser dialog, turning the active layer into a brush, and
 * loading and saving RIS files. BrushLibrarySync (sync_) reads, refreshes and writes
 * frame_.BrushList(). The choice is held twice, as an index (selected_) and as a Uid
 * (selectedUid_), so FollowSelection can find it again after the list is rebuilt or reordered.
 * SelectBrush hands the brush to PaintWith, which makes it the paint tools' source. Commands that
 * change the list end in RebuildBrushMenu, which keeps the submenu's stored indices matching the
 * list. Commands that open dialogs lock the frame, and FolderChanged waits out a lock through
 * changePending_ and the retry_ timer.
 */
#include "app/frame/frame_brushes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <stdexcept>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/dialogs/dialog_filters.h"
#include "app/dialogs/image_list_dialog.h"
#include "app/frame/current_page.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/services/folder_watch.h"
#include "app/tools/tool.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/settings_panel.h"
#include "app/widgets/tab_control_color.h"
#include "app/widgets/thumb_list_frame.h"
#include "model/document/brush_library.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"

namespace tv::app {

namespace {
// The index of the Mask tab in the active-layer page's tab order; ActiveImageShown compares it
// with the current index of the frame's TTabControlColor.
constexpr int kMaskTab = 1;  // Image, Mask, Red, Green, Blue
// The browser's starting size in pixels; BrushBrowser then cuts the height to the screen's usable
// area.
constexpr int kBrowserWidth = 320;
constexpr int kBrowserHeight = 600;
}  // namespace

// The frame is the QObject parent, so this object is deleted with the frame. The enabled-when
// rules are checked again whenever a menu filled by FillMenu is about to show.
TBrushCommands::TBrushCommands(TRasFrame& frame) : QObject(&frame), frame_(frame) {
  brushesMenu_ = new QMenu(Tr("Brushes"), &frame);
  brushesMenu_->setObjectName(QStringLiteral("mnuBrushes"));
  EditorActions& a = frame.Actions();
  a.Add({"acAddToBrushes", "Add Active Image To Brushes",
         "Add the active layer, as it looks on black, to the brush library"},
        [this] { AddActiveImageToBrushes(); });
  a.Add({"acMakeBrush", "Make Active Image as Brush", "Paint with the active layer"},
        [this] { MakeActiveImageAsBrush(); });
  a.Add({"acLoadBrushes",
         "Load Brushes",
         "Replace the brush library by brush or picture files",
         {},
         "document-open"},
        [this] { LoadBrushesClick(); });
  a.Add({"acSaveBrushes",
         "Save Brushes",
         "Save the brush library as a RIS file",
         {},
         "document-save-as"},
        [this] { SaveBrushesClick(); });
  a.Add({"acBrushBrowser", "Brushes", "Brushes", {}, "tollvane-brushes"},
        [this] { BrushBrowser(); });
  a.SetEnabledWhen("acAddToBrushes", [this] { return ActiveImageShown(); });
  a.SetEnabledWhen("acMakeBrush", [this] { return ActiveImageShown(); });
  a.SetEnabledWhen("acSaveBrushes", [this] { return !frame_.BrushList().empty(); });
}

// Runs after the frame's own destructor (a child QObject): frame_ must not be
// used here; the paint tools' copy frees its bitmaps itself.
TBrushCommands::~TBrushCommands() = default;

// An empty Folder means it was never set, so BrushFolder() is read once and kept; tests set Folder
// before the first call.
std::string TBrushCommands::LibraryFolder() {
  if (Folder.empty()) Folder = BrushFolder();
  return Folder;
}

void TBrushCommands::Load() {
  // The watch is created only on the first Load; later calls only read the library again. If
  // SetDirectory or SetActive throws, watch_ is already set, so no later Load retries the watch.
  if (!watch_) {
    // The one watch of the brush folder: names, sizes and write times of
    // its files (sub-folders are not watched).
    watch_ = new TDirectoryWatch(this);
    watch_->SetDebounceMs(reloadDelayMs_);
    connect(watch_, &TDirectoryWatch::Changed, this,
            [this] { frame_.Actions().RunQuiet([this] { FolderChanged(); }); });
    ForceFolder(LibraryFolder());
    try {
      watch_->SetDirectory(QString::fromStdString(LibraryFolder()));
      watch_->SetActive(true);
    } catch (const std::exception& e) {
      // No folder (a read-only place): the library still loads, unwatched.
      frame_.SetStatusText(0, QString::fromUtf8(e.what()));
    }
  }
  // The old choice is cleared first: if r.Selected is out of range, SelectBrush returns false and
  // leaves no stale index or Uid behind.
  const BrushLibraryLoad r = sync_.Load(frame_.Manager(), LibraryFolder(), frame_.BrushList());
  if (!r.Error.empty()) frame_.SetStatusText(0, QString::fromStdString(r.Error));
  selected_ = -1;
  selectedUid_ = 0;
  SelectBrush(r.Selected);
  RebuildBrushMenu();
}

// Also changes the retry interval, which FolderChanged reads each time it has to wait
// (reloadDelayMs_ + 250).
void TBrushCommands::SetReloadDelayMs(int ms) {
  reloadDelayMs_ = ms;
  if (watch_) watch_->SetDebounceMs(ms);
}

void TBrushCommands::FolderChanged() {
  // A dialog shows the list (the browser) or waits on the user: the list
  // must not change under it.
  if (frame_.Locked()) {
    // The single timer is created once and reused; start() restarts its count. With the default
    // 250 ms the folder is checked again every 500 ms while the frame stays locked, and each check
    // starts the timer again. BrushBrowser also applies a waiting change once it closes.
    changePending_ = true;
    if (!retry_) {
      retry_ = new QTimer(this);
      retry_->setSingleShot(true);
      connect(retry_, &QTimer::timeout, this, [this] {
        // A timeout that fires after the change has already been applied finds changePending_
        // false and does nothing.
        if (changePending_) frame_.Actions().RunQuiet([this] { FolderChanged(); });
      });
    }
    retry_->start(reloadDelayMs_ + 250);
    return;
  }
  // The change is applied now, so both the pending flag and any waiting retry are cleared.
  changePending_ = false;
  if (retry_) retry_->stop();
  const BrushLibrarySync::RefreshResult r =
      sync_.Refresh(frame_.Manager(), LibraryFolder(), frame_.BrushList());
  if (!r.Error.empty()) frame_.SetStatusText(0, QString::fromStdString(r.Error));
  // The selection is found again and the menu rebuilt only when the list really changed;
  // FolderRead is emitted in both cases.
  if (r.Changed) {
    FollowSelection();
    RebuildBrushMenu();
  }
  emit FolderRead();
}

void TBrushCommands::FollowSelection() {
  // The search goes by Uid, not index, because a refresh or the browser can move brushes. If more
  // than one brush has the same Uid, the last match wins.
  selected_ = -1;
  for (size_t i = 0; i < frame_.BrushList().size(); ++i)
    if (frame_.BrushList()[i]->Uid == selectedUid_) selected_ = static_cast<int>(i);
  // Nothing to follow when the brush was found or when no library brush was chosen (Uid 0, as
  // after MakeActiveImageAsBrush).
  if (selected_ >= 0 || selectedUid_ == 0) return;
  // Read again, or replaced by a new picture of the same name: paint with
  // what the library holds now. Gone altogether: the library's first choice.
  selectedUid_ = 0;
  // Fallbacks in order: the name of the brush the tools hold, then kPreferredBrushName, then index
  // 0. On an empty list all three fail, and the choice stays at -1 and 0.
  if (!SelectBrushByName(BrushSource().Name) && !SelectBrushByName(kPreferredBrushName))
    SelectBrush(0);
}

bool TBrushCommands::Save() {
  const FileResult r = sync_.Save(frame_.Manager(), LibraryFolder(), frame_.BrushList());
  if (!r) std::fprintf(stderr, "%s\n", r.Message().c_str());
  return r.Ok();
}

// The index and the Uid are stored together so FollowSelection can turn the Uid back into an index
// after the list changes.
bool TBrushCommands::SelectBrush(int index) {
  if (index < 0 || index >= static_cast<int>(frame_.BrushList().size())) return false;
  selected_ = index;
  selectedUid_ = frame_.BrushList()[index]->Uid;
  PaintWith(*frame_.BrushList()[index]);
  return true;
}

const TRasImage& TBrushCommands::BrushSource() const {
  return frame_.ToolSettings().Brush.Source();
}

void TBrushCommands::PaintWith(const TRasImage& brush) {
  TBrushSettings& b = frame_.ToolSettings().Brush;
  b.Choose(brush);
  // A stamp not built yet is built from the chosen brush when a paint tool
  // takes it.
  if (b.Empty()) return;
  if (TSettingsPanel* panel = frame_.SettingsPanel())
    panel->BuildBrush();  // also its preview
  else
    b.Build(frame_.ToolSettings().Size, frame_.ToolSettings().Strength,
            frame_.ToolSettings().ForeColor);
}

bool TBrushCommands::SelectBrushByName(const std::string& name) {
  return SelectBrush(FindBrushByName(frame_.BrushList(), name));
}

void TBrushCommands::ChooseForPainting(int index) {
  // A rejected index changes neither the brush nor the tool mode.
  if (!SelectBrush(index)) return;
  // The mode's cursor and brush settings come with the tool; an empty
  // project has no tool to arm, so the mode only waits for a layer there.
  if (frame_.Layers().empty())
    frame_.Tools().SetModeOnly(kImageBrushMode);
  else
    frame_.Tools().SetToolMode(kImageBrushMode);
}

void TBrushCommands::RebuildBrushMenu() {
  brushesMenu_->clear();
  for (size_t i = 0; i < frame_.BrushList().size(); ++i) {
    const int index = static_cast<int>(i);
    // Each item keeps the index it had when the menu was built, so the menu must be rebuilt after
    // each change to the list, or an item would select the wrong brush.
    QAction* item = brushesMenu_->addAction(QString::fromStdString(frame_.BrushList()[i]->Name));
    item->setData(index);
    connect(item, &QAction::triggered, this, [this, index] {
      // Each menu choice runs through the action runner under the caption "Brushes".
      frame_.Actions().Run(Tr("Brushes"), [this, index] { ChooseForPainting(index); });
    });
  }
  if (OnBrushListChanged) OnBrushListChanged(frame_.BrushList());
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
  // Refreshing just before the menu shows keeps "Add" and "Make" (active image shown) and "Save"
  // (list not empty) up to date.
  connect(brushMenu, &QMenu::aboutToShow, &frame_.Actions(), &EditorActions::RefreshStates);
}

QWidget* TBrushCommands::BrowserButton() const {
  QAction* action = frame_.Actions().Get("acBrushBrowser");
  QWidget* fallback = nullptr;
  // For a tool bar, its button comes from widgetForAction; any other associated widget counts as
  // the button unless it is a menu. Hidden ones are skipped.
  for (QObject* o : action->associatedObjects()) {
    auto* w = qobject_cast<QWidget*>(o);
    auto* bar = qobject_cast<QToolBar*>(o);
    QWidget* button = bar ? bar->widgetForAction(action) : nullptr;
    if (!button && w && !qobject_cast<QMenu*>(w)) button = w;
    if (!button || !button->isVisible()) continue;
    // The button under the mouse is most likely the one just clicked. Otherwise the first visible
    // one is used; with none the result is null and the browser is centred on the frame.
    if (button->underMouse()) return button;
    if (!fallback) fallback = button;
  }
  return fallback;
}

void TBrushCommands::BrushBrowser() {
  TRasImageManager& m = frame_.Manager();
  // An empty library gets the built-in brush, so the browser never opens on an empty list.
  if (frame_.BrushList().empty()) {
    const Bitmap builtIn = MakeBuiltInBrush();
    AddBrush(m, frame_.BrushList(), &builtIn, kBuiltInBrushName);
  }
  bool chosen = false;
  int result = QDialog::Rejected;
  int index = -1;
  {
    // The earlier lock state is kept, and the Unlock guard restores it when the block ends, even
    // on an exception. An already locked frame therefore stays locked.
    const bool wasLocked = frame_.Locked();
    frame_.SetLocked(true);
    const DialogScope inDialog(frame_.Tools().InDialog);
    struct Unlock {
      TRasFrame& f;
      bool was;
      ~Unlock() { f.SetLocked(was); }
    } unlock{frame_, wasLocked};

    TImageListDlg dlg(frame_.Dialogs(), m, &frame_);
    dlg.setWindowTitle(Tr("Brush List"));
    dlg.TRasListBoxFrame1->SetShowMask(false);
    dlg.TRasListBoxFrame1->SetList(&frame_.BrushList());
    if (selected_ >= 0) dlg.TRasListBoxFrame1->SelectItem(selected_, false);
    // Below the button, kept on the screen it opened on.
    QRect place(0, 0, kBrowserWidth, kBrowserHeight);
    QScreen* screen = frame_.screen();
    if (QWidget* button = BrowserButton()) {
      // The top-left corner is 10 pixels above the button's bottom edge; a 30-pixel button at
      // global y=100 places the top at y=120.
      place.moveTopLeft(button->mapToGlobal(QPoint(0, button->height() - 10)));
      screen = button->screen();
    } else {
      place.moveCenter(frame_.mapToGlobal(frame_.rect().center()));
    }
    if (screen) {
      // The window manager's title bar and borders come on top of this.
      const QRect avail = screen->availableGeometry().adjusted(0, 0, -8, -40);
      place.setHeight(std::min(place.height(), avail.height()));
      place.moveBottom(std::min(place.bottom(), avail.bottom()));
      place.moveRight(std::min(place.right(), avail.right()));
      place.moveTopLeft(
          QPoint(std::max(place.left(), avail.left()), std::max(place.top(), avail.top())));
    }
    dlg.setGeometry(place);
    dlg.TRasListBoxFrame1->SetAlign(TAlign::alTop);
    // A zero-delay timer with dlg as context runs the hook once exec() has started its event loop,
    // and never after dlg is gone.
    if (OnBrowserShown) QTimer::singleShot(0, &dlg, [this, &dlg] { OnBrowserShown(dlg); });
    result = dlg.exec();
    chosen = dlg.Chosen;
    // Both results are read inside the block, before the dialog is destroyed.
    index = dlg.TRasListBoxFrame1->ItemIndex();
  }
  // The list may have changed in the dialog: items added, deleted, moved.
  FollowSelection();
  // The index is used only if it is still in range after any deletions made in the dialog.
  if ((result == QDialog::Accepted || chosen) && index >= 0 &&
      index < static_cast<int>(frame_.BrushList().size()))
    ChooseForPainting(index);
  RebuildBrushMenu();
  if (chosen) frame_.RenderCurrent();
  // The frame lock has been restored by now. If the frame was already locked before the browser
  // opened, FolderChanged only waits again.
  if (changePending_) FolderChanged();
}

bool TBrushCommands::ActiveImageShown() const {
  const PRasImage layer = frame_.ActiveLayer();
  if (!layer) return false;
  // findChild returns the first TTabControlColor under the frame. The mask tab counts only on the
  // Active Layer page; on any other page the image is checked.
  const auto* tabs = frame_.findChild<TTabControlColor*>();
  const bool maskTab =
      frame_.CurrentPage() == kPageActiveLayer && tabs && tabs->currentIndex() == kMaskTab;
  const Bitmap* shown = maskTab ? layer->Mask.get() : layer->Image.get();
  return shown && shown->HasPixels();
}

bool TBrushCommands::ActiveLayerAsBrush(Bitmap& image, Bitmap& mask) {
  const PRasImage layer = frame_.ActiveLayer();
  if (!layer || !ActiveImageShown()) return false;
  if (!RenderLayerAlone(*layer, clBlack, true, true, image)) return false;
  // The mask is released first, so a layer without mask pixels gives an empty brush mask rather
  // than an old one.
  mask.Release();
  if (layer->Mask && layer->Mask->HasPixels()) mask.Assign(*layer->Mask);
  LimitBitmapSize(image);
  LimitBitmapSize(mask);
  return true;
}

void TBrushCommands::AddActiveImageToBrushes() {
  Bitmap image, mask;
  if (!ActiveLayerAsBrush(image, mask)) return;
  // The name counts the brushes already there: with 5 brushes the new one is "NewBrush_5".
  const std::string name = "NewBrush_" + std::to_string(frame_.BrushList().size());
  AddBrushWithMask(frame_.Manager(), frame_.BrushList(), &image, &mask, name);
  RebuildBrushMenu();
}

void TBrushCommands::MakeActiveImageAsBrush() {
  const PRasImage layer = frame_.ActiveLayer();
  if (!layer || !ActiveImageShown()) return;
  // Named after the layer and the library size, e.g. "Sky_5". The question comes before any
  // rendering, so answering No costs nothing.
  const QString name = TrFormat("%1_%2", layer->Name, static_cast<int>(frame_.BrushList().size()));
  if (!frame_.Dialogs().Confirm(Tr("Brushes"),
                                TrFormat("Are you sure to Apply new brush [ %1 ]?", name)))
    return;
  Bitmap image, mask;
  if (!ActiveLayerAsBrush(image, mask)) return;
  TRasImage b;
  frame_.Manager().InitRasImage(b);
  b.Name = name.toStdString();
  b.Image->Assign(image);
  b.Mask->Assign(mask);
  b.Width = image.Width();
  b.Height = image.Height();
  // The brush is not added to the library. With Uid 0, FollowSelection leaves it alone when the
  // folder changes.
  selected_ = -1;  // not a library brush
  selectedUid_ = 0;
  PaintWith(b);
  // Painting starts with the new brush, as when one is chosen from the menu.
  frame_.Tools().SetToolMode(kImageBrushMode);
}

bool TBrushCommands::AddLayerToBrushes(int layerIndex) {
  if (layerIndex < 0 || layerIndex >= static_cast<int>(frame_.Layers().size())) return false;
  frame_.SetActiveLayer(layerIndex);
  if (!ActiveImageShown()) return false;
  const size_t before = frame_.BrushList().size();
  AddActiveImageToBrushes();
  // Success is judged by the list growing, since AddActiveImageToBrushes returns nothing.
  return frame_.BrushList().size() > before;
}

bool TBrushCommands::MakeLayerBrush(int layerIndex) {
  if (layerIndex < 0 || layerIndex >= static_cast<int>(frame_.Layers().size())) return false;
  frame_.SetActiveLayer(layerIndex);
  if (!ActiveImageShown()) return false;
  // Answered No, nothing changes; a new brush is named after the layer.
  const std::string before = BrushSource().Name;
  MakeActiveImageAsBrush();
  // Success is judged by a change in the name of the tools' brush; answering No leaves it
  // unchanged.
  return BrushSource().Name != before;
}

void TBrushCommands::LoadBrushesClick() {
  FileRequest r;
  r.Title = Tr("Open RIS File");
  r.Folder = OpenStartFolder(frame_.Files().LastOpenRoot);
  r.Filters = {Tr("RIS file (*.ris *.RIS)"), PictureOpenFilters(false).value(0), Tr("All (*)")};
  r.SelectedFilter = r.Filters.first();
  const bool wasLocked = frame_.Locked();
  // The lock is held, with the earlier state restored by the guard, until the function returns,
  // including while errors are shown.
  frame_.SetLocked(true);
  struct Unlock {
    TRasFrame& f;
    bool was;
    ~Unlock() { f.SetLocked(was); }
  } unlock{frame_, wasLocked};
  const QStringList files = frame_.Dialogs().OpenFileNames(r, true);
  if (files.isEmpty()) return;
  TRasImageManager& m = frame_.Manager();
  // The old library is freed and cleared before any file is read, so it is replaced even if every
  // file fails.
  m.FreeImageList(frame_.BrushList());
  frame_.BrushList().clear();
  frame_.Files().LastOpenRoot = QFileInfo(files.first()).absolutePath().toStdString() + "/";
  QStringList failed;
  for (const QString& f : files) {
    const std::string path = f.toStdString();
    // Failures do not stop the loop; each one's LastError is collected and all of them are shown
    // together at the end.
    if (!m.LoadProjectOrPictureFile(path, frame_.BrushList()))
      failed << QString::fromStdString(m.LastError);
  }
  for (auto& brush : frame_.BrushList()) LimitBrushSize(*brush);
  // A new list of the run's own: the folder's pictures join it again at the
  // folder's next change.
  sync_.Forget();
  selected_ = -1;
  selectedUid_ = 0;
  RebuildBrushMenu();
  if (!failed.isEmpty()) frame_.Dialogs().ShowError(Tr("Load Brushes"), failed.join('\n'));
}

void TBrushCommands::SaveBrushesClick() {
  if (frame_.BrushList().empty()) return;
  FileRequest r;
  r.Title = Tr("Save RIS File");
  r.Folder = QString::fromStdString(frame_.Files().LastSaveRoot);
  r.Filters = {Tr("RIS file (*.ris *.RIS)")};
  r.SelectedFilter = r.Filters.first();
  r.DefaultSuffix = QStringLiteral("ris");
  QString path = frame_.Dialogs().SaveFileName(r);
  if (path.isEmpty()) return;
  // The extension is always ".ris".
  const QFileInfo info(path);
  // A wrong suffix is replaced, not appended to: "a.b.png" becomes "a.b.ris", while "brush.RIS" is
  // kept as it is.
  if (info.suffix().toLower() != QLatin1String("ris"))
    path = info.dir().filePath(info.completeBaseName() + QStringLiteral(".ris"));
  TRasImageManager& m = frame_.Manager();
  if (!m.SaveRisFile(path.toStdString(), frame_.BrushList(), kBrushLibraryKind))
    frame_.Dialogs().ShowError(Tr("Save Brushes"), QString::fromStdString(m.LastError));
}

}  // namespace tv::app
