/*
 * Finds document files under a folder and turns them into a tree of menus. Collect lists one
 * folder's files, sorted by name, and then descends into its sub-folders, down to kMaxDepth.
 * CollectTutorialFiles starts that walk only when the folder exists. BuildTutorialMenu turns the
 * folder part of each path into nested sub-menus and reuses a sub-menu that already has the same
 * caption.
 */
#include "app/services/tutorials_menu.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace tv::app {

namespace {

// Documents only: an executable "tutorial" would be handed to whatever
// runs programs, so none is offered.
const char* const kExtensions[] = {"swf", "htm", "chm", "hlp", "doc", "pdf"};
// Depth is 0 at the root folder, so files are gathered from the root and down to three levels of
// sub-folders below it.
constexpr int kMaxDepth = 3;

void Collect(const QString& folder, int depth, QStringList& files) {
  const QDir dir(folder);
  QStringList subFolders;
  for (const QFileInfo& e :
       dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    // Names starting with a dot are skipped for files and folders alike.
    if (e.fileName().startsWith('.')) continue;
    if (e.isDir()) {
      // Symbolic links to folders are not followed, so a link pointing back up the tree adds no
      // entries.
      if (!e.isSymLink()) subFolders << e.absoluteFilePath();
    } else if (IsTutorialFile(e.fileName())) {
      files << e.absoluteFilePath();
    }
  }
  if (depth >= kMaxDepth) return;
  for (const QString& sub : subFolders) Collect(sub, depth + 1, files);
}

QMenu* SubMenu(QMenu* parent, const QString& caption) {
  // Only actions that carry a sub-menu are matched, so a file item with the same caption is never
  // taken for a folder.
  for (QAction* a : parent->actions())
    if (a->menu() && a->text() == caption) return a->menu();
  return parent->addMenu(caption);
}

}  // namespace

bool IsTutorialFile(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  for (const char* e : kExtensions)
    if (ext == QLatin1String(e)) return true;
  return false;
}

QStringList CollectTutorialFiles(const QString& folder) {
  QStringList files;
  if (QFileInfo(folder).isDir()) Collect(folder, 0, files);
  return files;
}

bool BuildTutorialMenu(QMenu* menu, const QString& folder, std::function<void(const QUrl&)> open) {
  if (menu == nullptr) return false;
  // An empty callback falls back to the desktop's handler for the file.
  if (!open) open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  const QStringList files = CollectTutorialFiles(folder);
  const QDir root(folder);
  // Last to first, as the menu has always been built.
  for (auto it = files.crbegin(); it != files.crend(); ++it) {
    const QStringList parts = root.relativeFilePath(*it).split('/');
    QMenu* current = menu;
    // Every part except the last is a folder. For example, "a/b/x.pdf" finds or adds the sub-menu
    // "a" and then "b", and the item goes into "b".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) current = SubMenu(current, parts[i]);
    const QString path = *it;
    // completeBaseName drops only the last extension, so "Intro.v2.pdf" is captioned "Intro.v2".
    QAction* item = current->addAction(QFileInfo(path).completeBaseName());
    item->setData(path);
    // The item is the connection's context, so the connection ends with the item. The path is
    // captured by value for each item.
    QObject::connect(item, &QAction::triggered, item,
                     [open, path] { open(QUrl::fromLocalFile(path)); });
  }
  return !files.isEmpty();
}

}  // namespace tv::app
