// The "Tutorials" menu: documents under DataPath/Tutorials and its
// sub-folders (at most three levels down), opened with the desktop's handler.
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QMenu;

namespace tv::app {

// Accepted extensions, compared ignoring case.
bool IsTutorialFile(const QString& path);

// Full paths: the folder's own tutorial files (sorted by name, hidden names
// skipped), then each sub-folder collected the same way, in order.
QStringList CollectTutorialFiles(const QString& folder);

// Fills menu with one item per file (captioned with the name without
// extension) and one sub-menu per sub-folder; choosing an item calls open
// with the file's address. False when nothing was found (the caller hides
// the menu).
bool BuildTutorialMenu(QMenu* menu, const QString& folder,
                       std::function<void(const QUrl&)> open = {});

}  // namespace tv::app
