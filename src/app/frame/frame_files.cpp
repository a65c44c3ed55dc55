// The frame's file commands as actions (the "File" drop-down of the frame's
// tool bar): new, open, save, import, scan, export, recent files, close all,
// and files dropped on the window. The decisions (which loader, which name,
// what the current page's picture is) live in model/file_commands.
#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "app/context/editor_actions.h"
#include "app/dialogs/dialog_filters.h"
#include "app/dialogs/editor_dialogs.h"
#include "app/dialogs/picture_preview.h"
#include "app/dialogs/scan_dialog.h"
#include "app/frame/current_page.h"
#include "app/frame/frame_edit.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/widgets/paintbox_render.h"
#include "model/codecs/raster_manager.h"
#include "model/document/file_commands.h"
#include "model/document/layer_commands.h"
#include "model/document/ras_image_manager.h"
#include "model/io/text_case.h"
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
QStringList OpenPictures(TRasFrame& f, const QString& title, const char* filter, int selected,
                         bool several) {
  if (dynamic_cast<QtEditorDialogs*>(&f.Dialogs())) {
    std::unique_ptr<QFileDialog> dlg(MakePictureOpenDialog(
        f.DialogParent(), title, filter, selected, Q(f.Files().LastOpenRoot), several));
    if (dlg->exec() != QDialog::Accepted) return {};
    return dlg->selectedFiles();
  }
  FileRequest req;
  req.Title = title;
  req.Folder = Q(f.Files().LastOpenRoot);
  req.Filters = Filters(filter);
  req.SelectedFilter = req.Filters.value(selected - 1);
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
                                 const QString& proposed) {
  const QStringList filters = Filters(filter);
  if (dynamic_cast<QtEditorDialogs*>(&f.Dialogs())) {
    QFileDialog dlg(f.DialogParent(), title, proposed, filters.join(";;"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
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
// its canvas when these are its first layers.
void AfterLoad(TRasFrame& f) {
  f.EndProgress();
  QThread::msleep(100);
  QCoreApplication::processEvents();
  f.SetLocked(false);
  f.LayersChanged();
  f.HomeCanvas();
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

void ReleaseProject(TRasFrame& f) {
  ReleaseAll(f.Manager(), f.Layers(), {});
  f.Doc().Clear();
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

void TRasFrame::BuildFileCommands() {
  EditorActions& a = *actions_;
  TRasFrame& f = *this;

  a.Add({"acSaveProject", "Save Project", nullptr, {}, "document-save"}, [&f] {
    if (f.Layers().empty()) return;
    f.SetLocked(true);
    const auto [name, filter] =
        SaveName(f, Tr("Save RIS/RIZ File"), kProjectSaveFilter, Q(f.Files().LastSaveRoot));
    if (!name.isEmpty()) {
      const std::string path = ProjectSaveName(name.toStdString(), filter);
      f.Files().LastSaveRoot = FolderOf(path);
      const FileResult r = filter == 2 ? f.Manager().SaveRiz(path, f.Layers(), 0)
                                       : f.Manager().SaveRis(path, f.Layers(), 0);
      f.EndProgress();
      if (r) f.Doc().MarkSaved(path);
      f.Dialogs().ShowMessage(
          Tr("Save Project"),
          TrFormat(r ? "[ %1 ] saved Successed." : "[ %1 ] saved Failed.", path));
    }
    QThread::msleep(100);
    f.SetLocked(false);
    f.RenderCurrent();
  });
  a.Add({"acNewProject", "New Project", nullptr, {}, "document-new"}, [&f] {
    if (!f.Layers().empty()) {
      if (f.Dialogs().Confirm(Tr("New Project"), Tr("Do you want to Save current Project?")))
        f.Actions().Trigger("acSaveProject");
      ReleaseProject(f);
    }
    f.Actions().Trigger("acNewImage");
  });
  a.Add({"acOpenProject", "Open Project", nullptr, {}, "document-open"}, [&f] {
    f.SetLocked(true);
    FileRequest req;
    req.Title = Tr("Open RIS/RIZ File");
    req.Folder = Q(f.Files().LastOpenRoot);
    req.Filters = Filters(kProjectOpenFilter);
    req.SelectedFilter = req.Filters.value(0);
    const QStringList files = f.Dialogs().OpenFileNames(req, true);
    const bool wasEmpty = f.Layers().empty();
    if (!files.isEmpty()) {
      f.Files().LastOpenRoot = FolderOf(files.front().toStdString());
      const bool release =
          !wasEmpty &&
          f.Dialogs().Confirm(Tr("Open Project"), Tr("Do you want to release current Images?"));
      if (release) ReleaseProject(f);
      // Another project: the history starts with it.
      if (wasEmpty) f.Doc().Clear();
      std::vector<std::string> paths;
      for (const QString& p : files) paths.push_back(p.toStdString());
      ::tv::RecentFiles recent;
      recent.Assign(f.Files().RecentFiles);
      const OpenOutcome o = OpenProjectFiles(f.Manager(), f.Layers(), paths, false, &recent,
                                             AskLoadAnyway(f, Tr("Open Project")));
      f.Files().RecentFiles = recent.Entries();
      if (!o.Error.empty()) f.Dialogs().ShowError(Tr("Open Project"), Q(o.Error));
    }
    AfterLoad(f);
  });
  a.Add({"acImportRaster", "Raster File", "Import Raster File", {}, "insert-image"}, [&f] {
    f.SetLocked(true);
    const QStringList files = OpenPictures(f, Tr("Open Raster File"), kRasterOpenFilter, 2, true);
    if (!files.isEmpty()) f.Files().LastOpenRoot = FolderOf(files.front().toStdString());
    for (const QString& file : files) {
      AddRecent(f, file.toStdString());
      if (FileResult r = ImportAsking(f, file.toStdString(), Tr("Import")); !r)
        f.Dialogs().ShowError(Tr("Import"), Q(r.Message()));
    }
    if (!files.isEmpty()) f.SetActiveLayer(0);
    AfterLoad(f);
  });
  a.Add({"acOpenImageFile", "Open Image File", "Open Raster / RIS file", {}, "document-open"},
        [&f] {
          f.SetLocked(true);
          const QStringList files =
              OpenPictures(f, Tr("Open RIS/RIZ Image File"), kAnyOpenFilter, 1, false);
          if (!files.isEmpty()) {
            const std::string path = files.front().toStdString();
            f.Files().LastOpenRoot = FolderOf(path);
            AddRecent(f, path);
            FileResult r;
            if (ProjectKindOf(path, false) != ProjectKind::Other) {
              // OpenProjectFile: append, or save and release first.
              if (!f.Layers().empty() &&
                  !f.Dialogs().Confirm(
                      Tr("Open Project"),
                      TrFormat("Do you want to Append [ %1 ] to current Project?", path))) {
                if (f.Dialogs().Confirm(Tr("Open Project"),
                                        Tr("Do you want to Save current Project?")))
                  f.Actions().Trigger("acSaveProject");
                ReleaseProject(f);
              }
              r = LoadOverBudget(
                  f.Manager(), f.Layers(), path,
                  [&f, &path] { return f.Manager().LoadProject(path, f.Layers()); },
                  AskLoadAnyway(f, Tr("Open Image File")));
            } else {
              r = ImportAsking(f, path, Tr("Open Image File"));
              f.SetActiveLayer(0);
            }
            if (!r) f.Dialogs().ShowError(Tr("Open Image File"), Q(r.Message()));
          }
          AfterLoad(f);
        });
  a.Add({"acTwainAcquire", "Twain Accauire", nullptr, {}, "scanner"}, [&f] {
    Bitmap picture;
    QString message;
    if (!AcquireScannedPicture(f.DialogParent(), picture, message)) {
      if (!message.isEmpty()) f.Dialogs().ShowMessage(Tr("Twain Accauire"), message);
      return;
    }
    AddAcquiredImage(f.Manager(), f.Layers(), picture);
    f.LayersChanged();
  });
  a.Add({"acExportRaster", "Export Raster File", nullptr, {}, "document-save-as"}, [&f] {
    const PageState state = CurrentPageState(f);
    if (f.Layers().empty() || !CanExport(f.Layers(), state)) return;
    const PRasImage layer = f.ActiveLayer();
    const QString proposed =
        Q(ProposedExportName(f.Files().LastSaveRoot, layer->Name, ExportSuffix(state)));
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
  });
  a.Add({"acClearOpenedHistry", "Clear Opened Histry"}, [&f] { f.Files().RecentFiles.clear(); });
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
    if (f.Layers().empty()) return;
    if (f.Dialogs().Confirm(Tr("Close All"), Tr("Do you want to release current Images?")))
      ReleaseProject(f);
  });
  // Placeholders until the shell services register these commands again and
  // take the actions over (the main form creates them after the frame).
  a.Add({"acShareArtWork", "Share My ArtWork"}, [] {});
  a.Add({"acCheckUpdate", "Check Update"}, [] {});
  for (const char* id : {"acShareArtWork", "acCheckUpdate"})
    a.SetEnabledWhen(id, [] { return false; });
  a.SetEnabledWhen("acSaveProject", [&f] { return !f.Layers().empty(); });
  a.SetEnabledWhen("acExportRaster", [&f] { return f.ActiveLayer() != nullptr; });

  pmFile = new QMenu(this);
  pmFile->setObjectName(QStringLiteral("pmFile"));
  pmFile->addActions({a.Get("acNewProject"), a.Get("acOpenProject"), a.Get("acSaveProject")});
  QMenu* import = pmFile->addMenu(Tr("Import"));
  import->setObjectName(QStringLiteral("mnuImport"));
  import->addActions({a.Get("acImportRaster"), a.Get("acTwainAcquire")});
  pmFile->addAction(a.Get("acExportRaster"));
  pmFile->addSeparator();
  QMenu* recent = pmFile->addMenu(Tr("Recentlly Opened Files"));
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
        actions_->Run(Tr("Recentlly Opened Files"), [this, path] {
          TRasFrame& f = *this;
          f.SetLocked(true);
          f.Files().LastOpenRoot = FolderOf(path);
          const bool wasEmpty = f.Layers().empty();
          if (!wasEmpty &&
              f.Dialogs().Confirm(Tr("Open"), Tr("Do you want to release current Images?")))
            ReleaseProject(f);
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
          AddRecent(f, path);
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
