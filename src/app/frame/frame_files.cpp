// The frame's file commands as actions (the "File" drop-down of the frame's
// tool bar): new, open, save, import, scan, export, recent files, close all,
// and files dropped on the window. The decisions (which loader, which name,
// what the current page's picture is) live in model/file_commands.
#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "app/context/editor_actions.h"
#include "app/dialogs/dialog_filters.h"
#include "app/dialogs/picture_preview.h"
#include "app/dialogs/qt_editor_dialogs.h"
#include "app/dialogs/scan_dialog.h"
#include "app/frame/current_page.h"
#include "app/frame/frame_edit.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/services/process_memory.h"
#include "app/widgets/paintbox_render.h"
#include "model/batch/decode_ahead.h"
#include "model/codecs/raster_manager.h"
#include "model/document/file_commands.h"
#include "model/document/layer_commands.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "model/io/file_status.h"
#include "model/io/paths.h"
#include "model/io/text_case.h"
#include "model/project/riz_password.h"
#include "model/shell/app_info.h"

namespace tv::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The recent list lives in the frame (and its settings); the rules in RecentFiles.
void AddRecent(TRasFrame& f, const std::string& path) {
  RecentFiles r;
  r.Assign(f.Files().RecentFiles);
  r.Add(path);
  f.Files().RecentFiles = r.Entries();
}

// Picture dialogs: the real one carries the preview pane; scripted answers
// (tests) come through the dialogs interface.
QStringList OpenPictures(TRasFrame& f, const QString& title, const QStringList& filters,
                         bool several) {
  const QString folder = OpenStartFolder(f.Files().LastOpenRoot);
  if (dynamic_cast<QtEditorDialogs*>(&f.Dialogs())) {
    std::unique_ptr<QFileDialog> dlg(
        MakePictureOpenDialog(f.DialogParent(), title, filters, folder, several));
    if (dlg->exec() != QDialog::Accepted) return {};
    return ChosenFiles(*dlg);
  }
  FileRequest req;
  req.Title = title;
  req.Folder = folder;
  req.Filters = filters;
  req.SelectedFilter = req.Filters.value(0);
  return f.Dialogs().OpenFileNames(req, several);
}

// A save dialog's name and the 1-based filter chosen.
// The JPEG export's quality, proposed as last chosen and remembered with the
// settings; false on Cancel or a value that is no quality (said).
bool AskJpegQuality(TRasFrame& f, PictureWriteOptions& options) {
  const std::optional<QString> answer =
      f.Dialogs().AskText(Tr("Export Raster File"), Tr("JPEG quality (1..100):"),
                          QString::number(options.JpegQuality), false);
  if (!answer) return false;
  bool ok = false;
  const int quality = answer->trimmed().toInt(&ok);
  if (!ok || quality < 1 || quality > 100) {
    f.Dialogs().ShowError(
        Tr("Export Raster File"),
        TrFormat("\"%1\" is not a JPEG quality from 1 to 100.", answer->toStdString()));
    return false;
  }
  options.JpegQuality = quality;
  SetSavedWriteOptions(options);
  return true;
}

std::pair<QString, int> SaveName(TRasFrame& f, const QString& title, const char* filter,
                                 const QString& proposed, int selected = 1) {
  const QStringList filters = Filters(filter);
  if (dynamic_cast<QtEditorDialogs*>(&f.Dialogs())) {
    QFileDialog dlg(f.DialogParent(), title, proposed, filters.join(";;"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (selected > 1) dlg.selectNameFilter(filters.value(selected - 1));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return {dlg.selectedFiles().first(),
            static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1};
  }
  FileRequest req;
  req.Title = title;
  req.Folder = proposed;
  req.Filters = filters;
  req.SelectedFilter = filters.value(0);
  const QString name = f.Dialogs().SaveFileName(req);
  // A scripted answer names its type by its extension.
  int index = 1;
  for (int i = 0; i < filters.size(); ++i) {
    const QString ext = filters[i].section("*", -1).chopped(1);
    if (!ext.isEmpty() && name.endsWith(ext, Qt::CaseInsensitive)) index = i + 1;
  }
  return {name, index};
}

// The end of every loading command: wait a moment for the dialog to go,
// unlock, and show the whole canvas with the new layers. The document fits
// its canvas when these are its first layers. What the decoders freed goes
// back to the system.
void AfterLoad(TRasFrame& f) {
  f.EndProgress();
  QThread::msleep(100);
  QCoreApplication::processEvents();
  f.SetLocked(false);
  f.LayersChanged();
  f.HomeCanvas();
  ReturnFreedMemory();
}

// A load over the decode budget asks before it fails: the machine may well
// hold a file the default budget refuses.
LoadAnywayQuestion AskLoadAnyway(TRasFrame& f, const QString& title) {
  return [&f, title](const std::string& path, uint64_t need) {
    f.EndProgress();
    return f.Dialogs().Confirm(
        title, TrFormat("[ %1 ]\nThis file needs about %2 of memory. Load it anyway?", path,
                        MemoryAmountText(need)));
  };
}

// ImportImage, asking when the decode budget refuses the picture.
FileResult ImportAsking(TRasFrame& f, const std::string& path, const QString& title) {
  return LoadOverBudget(
      f.Manager(), f.Layers(), path,
      [&f, &path] { return f.Manager().ImportImage(path, f.Layers(), false); },
      AskLoadAnyway(f, title));
}

// Esc pressed while an import runs, whichever pass of the event loop
// delivers it (the progress window's repaints let posted events through).
class EscapeWatch : public QObject {
 public:
  bool pressed = false;
  EscapeWatch() { qApp->installEventFilter(this); }
  ~EscapeWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride;
    if (!key || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
    // Esc is also Free Mode's shortcut: claimed here, it comes as a key press.
    if (e->type() == QEvent::ShortcutOverride)
      e->accept();
    else
      pressed = true;
    return true;
  }
};

// Import of pictures. The file dialog has closed before the work starts (the
// progress window's first report lets the screen redraw where it was); the
// pictures decode on every core, as the batch mode's inputs do, and are
// taken in their order while the progress window counts them. Esc stops
// after the pictures taken so far, which stay. Failures are said once the
// progress window is closed, so that no message hides behind it.
void ImportPictures(TRasFrame& f, const QStringList& files) {
  TRasImageManager& m = f.Manager();
  const int n = static_cast<int>(files.size());
  std::vector<std::string> paths, ahead;
  std::vector<long> slot;
  for (const QString& file : files) {
    paths.push_back(file.toStdString());
    const bool readable =
        WhyNotReadableFile(paths.back()).empty() && m.IsAcceptedFile(paths.back());
    slot.push_back(readable ? static_cast<long>(ahead.size()) : -1);
    if (readable) ahead.push_back(paths.back());
  }
  const uint64_t refusalsBefore = DecodeRefusals();
  QStringList errors;
  bool stopped = false;
  {
    WaitCursorScope cursor(m);
    EscapeWatch escape;
    DecodeAhead decoder(ahead, {ahead.size()});
    const std::string caption = Tr("Import").toStdString();
    for (int i = 0; i < n; ++i) {
      const std::string& path = paths[static_cast<size_t>(i)];
      f.ManagerProgress(caption, TrFormat("Picture %1 of %2", i + 1, n).toStdString(),
                        FileBaseName(path), static_cast<uint8_t>(100 * i / n), 0);
      if (escape.pressed || f.EscapePressed()) {
        stopped = true;
        break;
      }
      FileResult r = FileResult::Fail("");
      if (slot[static_cast<size_t>(i)] >= 0) {
        Bitmap image, alpha;
        r = decoder.Take(static_cast<size_t>(slot[static_cast<size_t>(i)]), image, alpha);
        if (r) m.ImportDecodedImage(path, image, alpha, f.Layers(), false);
      }
      // Unreadable and excluded files get the import's own message, and a
      // picture the decode budget refused its question, on this thread.
      if (!r && (slot[static_cast<size_t>(i)] < 0 || DecodeRefusals() != refusalsBefore))
        r = ImportAsking(f, path, Tr("Import"));
      if (!r)
        errors << Q(r.Message());
      else
        AddRecent(f, path);
    }
  }
  f.EndProgress();
  if (stopped) f.SetStatusText(2, Tr("Import stopped."));
  if (!errors.isEmpty()) f.Dialogs().ShowError(Tr("Import"), errors.join("\n"));
}

void ReleaseProject(TRasFrame& f) {
  ReleaseAll(f.Manager(), f.Layers(), {});
  f.Doc().Clear();
}

// Opening into a project that has layers: 0 replaces it (after its unsaved
// changes were saved or discarded), 1 adds the file's layers, 2 cancels.
int AskReplaceOrAdd(TRasFrame& f, const QString& title, const std::string& path) {
  if (f.Layers().empty()) return 0;
  const int answer = f.Dialogs().AskThree(
      title,
      TrFormat("Replace the current project with [ %1 ], or add its layers to it?",
               std::filesystem::path(path).filename().string()),
      Tr("Replace"), Tr("Add"), Tr("Cancel"));
  if (answer == 0 && !f.MaySaveChanges(title)) return 2;
  return answer;
}

// Files dropped from a file manager: local files only, any path length.
class DropFilter : public QObject {
 public:
  explicit DropFilter(TRasFrame& f) : QObject(&f), f_(f) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::DragEnter) {
      auto* d = static_cast<QDragEnterEvent*>(e);
      if (!LocalFiles(d->mimeData()).empty()) d->acceptProposedAction();
      return true;
    }
    if (e->type() == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(e);
      const std::vector<std::string> paths = LocalFiles(d->mimeData());
      if (paths.empty()) return true;
      d->acceptProposedAction();
      f_.Actions().Run(Tr("Drop"), [this, paths] {
        const DropOutcome o =
            DropFiles(f_.Manager(), f_.Layers(), paths, AskLoadAnyway(f_, Tr("Drop")));
        f_.EndProgress();
        if (o.Taken > 0) {
          f_.LayersChanged();
          f_.SetActiveLayer(o.ActiveIndex);
        }
        if (!o.Error.empty()) f_.Dialogs().ShowError(Tr("Drop"), Q(o.Error));
      });
      return true;
    }
    return false;
  }

 private:
  static std::vector<std::string> LocalFiles(const QMimeData* m) {
    std::vector<std::string> out;
    if (!m || !m->hasUrls()) return out;
    for (const QUrl& u : m->urls())
      if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
    return out;
  }
  TRasFrame& f_;
};

}  // namespace

QString TRasFrame::ProjectTitle() const {
  const std::string& path = project_.FileName();
  if (path.empty()) return Tr("Untitled");
  return QString::fromStdString(std::filesystem::path(path).filename().string());
}

void TRasFrame::AdoptProjectFile(const std::string& path) {
  projectPassword_ = ProjectKindOf(path, true) == ProjectKind::Riz ? lastPasswordAnswer_ : "";
  lastPasswordAnswer_.clear();
  project_.MarkSaved(path);
}

bool TRasFrame::SaveProject(bool askName) {
  if (Layers().empty()) return false;
  std::string path = project_.FileName();
  ProjectKind kind = path.empty() ? ProjectKind::Other : ProjectKindOf(path, false);
  if (askName || kind == ProjectKind::Other) {
    // The dialog starts at the project's own file, else in the last folder.
    const QString proposed = Q(path.empty() ? Files().LastSaveRoot : path);
    SetLocked(true);
    const auto [name, filter] = SaveName(*this, Tr("Save RIS/RIZ File"), kProjectSaveFilter,
                                         proposed, kind == ProjectKind::Riz ? 2 : 1);
    SetLocked(false);
    if (name.isEmpty()) return false;
    path = ProjectSaveName(name.toStdString(), filter);
    kind = filter == 2 ? ProjectKind::Riz : ProjectKind::Ris;
    Files().LastSaveRoot = FolderOf(path);
  }
  SetLocked(true);
  const FileResult r =
      kind == ProjectKind::Riz
          ? manager_->SaveRizWithPassword(
                path, Layers(), 0, projectPassword_.empty() ? RizPassword() : projectPassword_)
          : manager_->SaveRis(path, Layers(), 0);
  EndProgress();
  SetLocked(false);
  if (!r) {
    Dialogs().ShowError(Tr("Save Project"),
                        TrFormat("[ %1 ] saved Failed.", path) + "\n" + Q(r.Message()));
    return false;
  }
  project_.MarkSaved(path);
  AddRecent(*this, path);
  SetStatusText(2, TrFormat("Saved [ %1 ]", path));
  return true;
}

bool TRasFrame::MaySaveChanges(const QString& title) {
  if (!project_.Modified() || Layers().empty()) return true;
  switch (Dialogs().AskThree(title, TrFormat("Save changes to \"%1\"?", ProjectTitle()), Tr("Save"),
                             Tr("Discard"), Tr("Cancel"))) {
    case 0:
      return SaveProject(false);
    case 1:
      return true;
    default:
      return false;
  }
}

void TRasFrame::BuildFileCommands() {
  EditorActions& a = *actions_;
  TRasFrame& f = *this;

  a.Add({"acSaveProject",
         "Save Project",
         nullptr,
         {QKeySequence(Qt::CTRL | Qt::Key_S)},
         "document-save"},
        [&f] { f.SaveProject(false); });
  a.Add({"acSaveProjectAs",
         "Save Project As...",
         nullptr,
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         "document-save-as"},
        [&f] { f.SaveProject(true); });
  a.Add({"acNewProject", "New Project", nullptr, {}, "document-new"}, [&f] {
    if (!f.MaySaveChanges(Tr("New Project"))) return;
    if (!f.Layers().empty()) ReleaseProject(f);
    f.Actions().Trigger("acNewImage");
  });
  a.Add({"acOpenProject", "Open Project", nullptr, {}, "document-open"}, [&f] {
    f.SetLocked(true);
    FileRequest req;
    req.Title = Tr("Open RIS/RIZ File");
    req.Folder = OpenStartFolder(f.Files().LastOpenRoot);
    req.Filters = Filters(kProjectOpenFilter);
    req.SelectedFilter = req.Filters.value(0);
    const QStringList files = f.Dialogs().OpenFileNames(req, true);
    std::string adopt;  // the one file the project now is
    if (!files.isEmpty()) {
      f.Files().LastOpenRoot = FolderOf(files.front().toStdString());
      const int answer = AskReplaceOrAdd(f, Tr("Open Project"), files.front().toStdString());
      if (answer != 2) {
        if (answer == 0 && !f.Layers().empty()) ReleaseProject(f);
        const bool wasEmpty = f.Layers().empty();
        // Another project: the history starts with it.
        if (wasEmpty) f.Doc().Clear();
        f.ForgetPasswordAnswer();
        std::vector<std::string> paths;
        for (const QString& p : files) paths.push_back(p.toStdString());
        ::tv::RecentFiles recent;
        recent.Assign(f.Files().RecentFiles);
        const OpenOutcome o = OpenProjectFiles(f.Manager(), f.Layers(), paths, false, &recent,
                                               AskLoadAnyway(f, Tr("Open Project")));
        f.Files().RecentFiles = recent.Entries();
        if (!o.Error.empty()) f.Dialogs().ShowError(Tr("Open Project"), Q(o.Error));
        if (wasEmpty && paths.size() == 1 && o.Loaded == 1) adopt = paths.front();
      }
    }
    AfterLoad(f);
    if (!adopt.empty()) f.AdoptProjectFile(adopt);
  });
  a.Add({"acImportRaster", "Raster File", "Import Raster File", {}, "insert-image"}, [&f] {
    f.SetLocked(true);
    const QStringList files =
        OpenPictures(f, Tr("Open Raster File"), PictureOpenFilters(false), true);
    if (!files.isEmpty()) f.Files().LastOpenRoot = FolderOf(files.front().toStdString());
    if (!files.isEmpty()) ImportPictures(f, files);
    if (!files.isEmpty()) f.SetActiveLayer(0);
    AfterLoad(f);
  });
  a.Add({"acOpenImageFile", "Open Image File", "Open Raster / RIS file", {}, "document-open"},
        [&f] {
          f.SetLocked(true);
          const QStringList files =
              OpenPictures(f, Tr("Open RIS/RIZ Image File"), PictureOpenFilters(true), false);
          std::string adopt;
          if (!files.isEmpty()) {
            const std::string path = files.front().toStdString();
            f.Files().LastOpenRoot = FolderOf(path);
            FileResult r;
            bool tried = true;
            if (ProjectKindOf(path, false) != ProjectKind::Other) {
              const int answer = AskReplaceOrAdd(f, Tr("Open Project"), path);
              if (answer == 0 && !f.Layers().empty()) ReleaseProject(f);
              tried = answer != 2;
              if (tried) {
                const bool wasEmpty = f.Layers().empty();
                f.ForgetPasswordAnswer();
                r = LoadOverBudget(
                    f.Manager(), f.Layers(), path,
                    [&f, &path] { return f.Manager().LoadProject(path, f.Layers()); },
                    AskLoadAnyway(f, Tr("Open Image File")));
                if (r && wasEmpty) adopt = path;
              }
            } else {
              r = ImportAsking(f, path, Tr("Open Image File"));
              f.SetActiveLayer(0);
            }
            if (tried && !r)
              f.Dialogs().ShowError(Tr("Open Image File"), Q(r.Message()));
            else if (tried)
              AddRecent(f, path);
          }
          AfterLoad(f);
          if (!adopt.empty()) f.AdoptProjectFile(adopt);
        });
  a.Add({"acTwainAcquire", "Twain Acquire", nullptr, {}, "scanner"}, [&f] {
    Bitmap picture;
    QString message;
    if (!AcquireScannedPicture(f.DialogParent(), picture, message)) {
      if (!message.isEmpty()) f.Dialogs().ShowMessage(Tr("Twain Acquire"), message);
      return;
    }
    AddAcquiredImage(f.Manager(), f.Layers(), picture);
    f.LayersChanged();
  });
  // Export takes the whole picture on every page; the active layer (its
  // tab on the Active Layer page) has a command of its own.
  const auto exportPicture = [&f](const PageState& state, const std::string& baseName) {
    const QString proposed =
        Q(ProposedExportName(f.Files().LastSaveRoot, baseName, ExportSuffix(state)));
    const auto [name, filter] = SaveName(f, Tr("Save Raster File"), kRasterSaveFilter, proposed);
    if (name.isEmpty()) return;
    const std::string path = ExportFileName(name.toStdString(), filter);
    f.Files().LastSaveRoot = FolderOf(path);
    PictureWriteOptions options = SavedWriteOptions();
    if (SameText(LowerExtension(path), ".jpg") && !AskJpegQuality(f, options)) return;
    Bitmap picture;
    {
      WaitCursorScope cursor(f.Manager());
      if (!tv::RenderCurrentPage(f.Layers(), state, picture)) return;
    }
    if (FileResult r = SaveRaster(path, picture, options); !r)
      f.Dialogs().ShowError(Tr("Export Raster File"), Q(r.Message()));
  };
  a.Add(
      {"acExportRaster", "Export Raster File", "Export the whole picture", {}, "document-save-as"},
      [&f, exportPicture] {
        PageState state = CurrentPageState(f);
        state.Page = FramePage::AllLayers;
        if (f.Layers().empty() || !CanExport(f.Layers(), state)) return;
        // Named after the project, or after the active layer while it has no file.
        const std::string base =
            f.Doc().FileName().empty() ? f.ActiveLayer()->Name : f.ProjectTitle().toStdString();
        exportPicture(state, base);
      });
  a.Add({"acExportActiveLayer", "Export Active Layer...", "Export the active layer alone"},
        [&f, exportPicture] {
          const PageState state = ActiveLayerPageState(f);
          if (!CanExport(f.Layers(), state)) return;
          exportPicture(state, f.ActiveLayer()->Name);
        });
  a.Add({"acClearOpenedHistry", "Clear Opened History"}, [&f] { f.Files().RecentFiles.clear(); });
  // Debug menu: four pictures beside the program, three of them with masks
  // (02.jpg is its own mask). A missing picture is said, the others still load.
  a.Add({"acLoadDemoFiles", "Load Demo Files"}, [&f] {
    std::string folder = f.Files().DemoFolder.empty() ? DataPath() : f.Files().DemoFolder;
    if (folder.back() != '/') folder += '/';
    const bool wasEmpty = f.Layers().empty();
    const std::pair<const char*, const char*> demos[] = {{"01.jpg", nullptr},
                                                         {"02.jpg", "02.jpg"},
                                                         {"03.jpg", "03Msk.jpg"},
                                                         {"04.jpg", "04Msk.jpg"}};
    QStringList errors;
    for (const auto& [image, mask] : demos) {
      FileResult r = f.Manager().ImportImage(folder + image, f.Layers(), true);
      if (r && mask) r = f.Manager().LoadMask(folder + mask, *f.Layers().back());
      if (!r) errors << Q(r.Message());
    }
    f.LayersChanged();
    if (wasEmpty && !f.Layers().empty()) {
      f.HomeCanvas();
      f.SetActiveLayer(0);
    }
    if (!errors.isEmpty()) f.Dialogs().ShowError(Tr("Load Demo Files"), errors.join("\n"));
  });
  a.Add({"acCloseAll", "Close All", nullptr, {}, "window-close"}, [&f] {
    if (f.Layers().empty() || !f.MaySaveChanges(Tr("Close All"))) return;
    ReleaseProject(f);
    f.Doc().FitCanvasToLayers();  // an empty project's canvas: 0 x 0
  });
  // Placeholders until the shell services register these commands again and
  // take the actions over (the main form creates them after the frame).
  a.Add({"acShareArtWork", "Share My ArtWork"}, [] {});
  a.Add({"acCheckUpdate", "Check Update"}, [] {});
  for (const char* id : {"acShareArtWork", "acCheckUpdate"})
    a.SetEnabledWhen(id, [] { return false; });
  a.SetEnabledWhen("acSaveProject", [&f] { return !f.Layers().empty(); });
  a.SetEnabledWhen("acSaveProjectAs", [&f] { return !f.Layers().empty(); });
  a.SetEnabledWhen("acExportRaster", [&f] { return f.ActiveLayer() != nullptr; });
  a.SetEnabledWhen("acExportActiveLayer", [&f] { return f.ActiveLayer() != nullptr; });

  pmFile = new QMenu(this);
  pmFile->setObjectName(QStringLiteral("pmFile"));
  pmFile->addActions({a.Get("acNewProject"), a.Get("acOpenProject"), a.Get("acSaveProject"),
                      a.Get("acSaveProjectAs")});
  QMenu* import = pmFile->addMenu(Tr("Import"));
  import->setObjectName(QStringLiteral("mnuImport"));
  import->addActions({a.Get("acImportRaster"), a.Get("acTwainAcquire")});
  pmFile->addActions({a.Get("acExportRaster"), a.Get("acExportActiveLayer")});
  pmFile->addSeparator();
  QMenu* recent = pmFile->addMenu(Tr("Recently Opened Files"));
  recent->setObjectName(QStringLiteral("mnuRecent"));
  pmFile->addAction(a.Get("acClearOpenedHistry"));
  pmFile->addSeparator();
  pmFile->addActions(
      {a.Get("Print1"), a.Get("acCloseAll"), a.Get("acShareArtWork"), a.Get("acCheckUpdate")});
  QMenu* debug = pmFile->addMenu(Tr("Debug"));
  debug->setObjectName(QStringLiteral("mnuDebug"));
  debug->addAction(a.Get("acLoadDemoFiles"));
  debug->menuAction()->setVisible(DebugMode());
  // PruneRecentFiles: every opening of the drop-down.
  connect(pmFile, &QMenu::aboutToShow, this, [this, recent, debug] {
    actions_->RefreshStates();
    debug->menuAction()->setVisible(DebugMode());
    ::tv::RecentFiles r;
    r.Assign(Files().RecentFiles);
    r.Prune();
    Files().RecentFiles = r.Entries();
    recent->clear();
    for (size_t i = 0; i < Files().RecentFiles.size(); ++i) {
      QAction* item = recent->addAction(Q(Files().RecentFiles[i]));
      item->setObjectName(QString("gHistryFiles%1").arg(i));
      const std::string path = Files().RecentFiles[i];
      connect(item, &QAction::triggered, this, [this, path] {
        actions_->Run(Tr("Recently Opened Files"), [this, path] {
          TRasFrame& f = *this;
          f.SetLocked(true);
          f.Files().LastOpenRoot = FolderOf(path);
          const int answer = AskReplaceOrAdd(f, Tr("Open"), path);
          if (answer == 2) {
            f.SetLocked(false);
            return;
          }
          if (answer == 0 && !f.Layers().empty()) ReleaseProject(f);
          const bool wasEmpty = f.Layers().empty();
          f.ForgetPasswordAnswer();
          const auto load = [&f, &path]() -> FileResult {
            switch (ProjectKindOf(path, true)) {
              case ProjectKind::Ris:
                return f.Manager().LoadRis(path, f.Layers());
              case ProjectKind::Riz:
                return f.Manager().LoadRiz(path, f.Layers());
              case ProjectKind::Other:
                break;
            }
            return f.Manager().ImportImage(path, f.Layers(), false);
          };
          const FileResult r =
              LoadOverBudget(f.Manager(), f.Layers(), path, load, AskLoadAnyway(f, Tr("Open")));
          if (!r) f.Dialogs().ShowError(Tr("Open"), Q(r.Message()));
          AfterLoad(f);
          if (r) AddRecent(f, path);
          if (r && wasEmpty && ProjectKindOf(path, true) != ProjectKind::Other)
            f.AdoptProjectFile(path);
        });
      });
    }
    recent->setEnabled(!Files().RecentFiles.empty());
  });
  QAction* fileMenu = a.Add({"acFileMenu", "File", nullptr, {}, "tollvane-file"}, [] {});
  fileMenu->setMenu(pmFile);
  QAction* first = ctrbarRas->actions().value(0);
  ctrbarRas->insertAction(first, fileMenu);
  if (auto* b = qobject_cast<QToolButton*>(ctrbarRas->widgetForAction(fileMenu)))
    b->setPopupMode(QToolButton::InstantPopup);
  ctrbarRas->insertAction(first, a.Get("acOpenImageFile"));
  ctrbarRas->insertSeparator(first);

  setAcceptDrops(true);
  installEventFilter(new DropFilter(*this));
}

}  // namespace tv::app
