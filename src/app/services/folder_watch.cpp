/*
 * Watches one folder through a QFileSystemWatcher that holds the folder itself plus up to
 * kMaxWatchedFiles of its files, so both name changes and writes arrive as Touched. Touched only
 * restarts a single-shot timer. When the timer fires while the watch is still active, the watch
 * list is rebuilt and Changed is emitted, so a burst of events yields one signal. SetDirectory and
 * SetActive share directory_ and active_: an existing folder must be set before activating, and
 * changing the folder while active rebuilds the list at once.
 */
#include "app/services/folder_watch.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <stdexcept>

namespace tv::app {

namespace {
// Written files are watched one by one (the folder itself reports only names);
// a bound keeps a huge folder from using up the system's watches.
constexpr int kMaxWatchedFiles = 2000;

// Throws rather than returning a status, so a bad folder reaches callers of SetDirectory and
// SetActive as an exception carrying the folder path.
[[noreturn]] void InvalidDirectory(const QString& folder) {
  throw std::runtime_error(("Invalid Directory: " + folder).toStdString());
}
}  // namespace

TDirectoryWatch::TDirectoryWatch(QObject* parent)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)), debounce_(new QTimer(this)) {
  // Each event restarts the timer: events at 0, 150 and 300 ms give one timeout at 500 ms with the
  // 200 ms interval.
  debounce_->setSingleShot(true);
  debounce_->setInterval(200);
  connect(debounce_, &QTimer::timeout, this, [this] {
    // Guards against a timeout that arrives after the watch was turned off.
    if (!active_) return;
    Rewatch();  // new files join, removed ones leave
    emit Changed();
  });
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &TDirectoryWatch::Touched);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &TDirectoryWatch::Touched);
}

void TDirectoryWatch::SetDebounceMs(int ms) { debounce_->setInterval(ms); }

void TDirectoryWatch::SetDirectory(const QString& folder) {
  if (folder.isEmpty()) {
    SetActive(false);
    directory_.clear();
    return;
  }
  // Normalising to a trailing slash makes "a/b" and "a/b/" compare equal, so setting the same
  // folder twice does nothing.
  const QString withSlash = folder.endsWith('/') ? folder : folder + '/';
  if (withSlash == directory_) return;
  // The check comes before the assignment, so a failed call leaves the previous folder in place.
  if (!QFileInfo(withSlash).isDir()) InvalidDirectory(withSlash);
  directory_ = withSlash;
  if (active_) Rewatch();
}

void TDirectoryWatch::SetActive(bool active) {
  if (active && !QFileInfo(directory_).isDir()) {
    // Cleared before throwing, so a failed activation leaves the watch off.
    active_ = false;
    InvalidDirectory(directory_);
  }
  active_ = active;
  if (active_) {
    Rewatch();
  } else {
    debounce_->stop();
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  }
}

void TDirectoryWatch::Rewatch() {
  // The list is rebuilt from scratch each time, so files created since the last pass are added and
  // deleted ones dropped.
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  if (!QFileInfo(directory_).isDir()) return;  // removed: wait for a new folder
  watcher_->addPath(directory_);
  QStringList files;
  for (const QFileInfo& f :
       QDir(directory_).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    // Entries arrive sorted by name, so with more than 2000 files only the first 2000 by name
    // report writes; additions and removals still come from the folder itself.
    if (files.size() >= kMaxWatchedFiles) break;
    files << f.absoluteFilePath();
  }
  if (!files.isEmpty()) watcher_->addPaths(files);
}

void TDirectoryWatch::Touched() {
  // Events while inactive are ignored.
  if (active_) debounce_->start();
}

}  // namespace tv::app
