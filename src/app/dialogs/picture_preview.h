// The preview pane of the picture open dialogs: the chosen file read by the
// program's own readers, fitted into the pane, with its size and format
// below. A short delay after each selection change keeps browsing through a
// folder of large photographs smooth: only the file the user stops on is read.
#pragma once
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "engine/bitmap.h"

class QFileDialog;
class QLabel;

namespace tv::app {

class TPicturePreview : public QWidget {
  Q_OBJECT

 public:
  explicit TPicturePreview(QWidget* parent = nullptr);

  // Shows the file after the delay (0: at once). An empty path clears the pane.
  void SetFile(const QString& path, int delayMs = 150);
  // Reads and shows the file now.
  void ShowFile(const QString& path);
  // "3000 x 2000, JPEG", or why there is no picture.
  QString InfoText() const;
  // The fitted picture as shown (empty when none).
  const Bitmap& Preview() const { return preview_; }

  QLabel* imgPreview;
  QLabel* lblInfo;

 private:
  QTimer delay_;
  QString pending_;
  Bitmap preview_;
};

// A picture open dialog with the preview pane beside the file list (the
// platform's own dialog cannot take one). filters are in "Text|*.a;*.b" form.
QFileDialog* MakePictureOpenDialog(QWidget* parent, const QString& title, const QString& filters,
                                   int selectedFilter, const QString& folder, bool several);
// The same with Qt filters ("Text (*.a *.b)"); the first one is shown.
QFileDialog* MakePictureOpenDialog(QWidget* parent, const QString& title,
                                   const QStringList& filters, const QString& folder, bool several);
// The files an accepted dialog names: those selected in its list and every
// existing file typed into its name box ("a.png" or "a.png" "b.jpg"), also
// one the shown filter hides (selecting in the list alone would drop it).
QStringList ChosenFiles(const QFileDialog& dlg);

}  // namespace tv::app
