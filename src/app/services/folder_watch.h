// TDirectoryWatch: reports changes inside one folder (files added, removed,
// renamed or written) through Changed on the interface thread. Bursts are
// debounced: Changed comes once the folder has been quiet for DebounceMs.
#pragma once
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace tv::app {

class TDirectoryWatch : public QObject {
  Q_OBJECT

 public:
  explicit TDirectoryWatch(QObject* parent = nullptr);

  // Stored with a trailing "/". An empty value deactivates and clears the
  // folder; a folder that does not exist throws "Invalid Directory: <folder>/".
  void SetDirectory(const QString& folder);
  const QString& Directory() const { return directory_; }
  // Throws "Invalid Directory: <folder>" when the folder does not exist.
  void SetActive(bool active);
  bool Active() const { return active_; }
  void SetDebounceMs(int ms);

 signals:
  void Changed();

 private:
  void Rewatch();
  void Touched();

  QFileSystemWatcher* watcher_;
  QTimer* debounce_;
  QString directory_;
  bool active_ = false;
};

}  // namespace tv::app
