/*
 * Fills the preview pane of the picture open dialogs and builds those dialogs. SetFile records the
 * newest path and restarts a single-shot timer whose timeout hands that path to ShowFile, so quick
 * selection changes read only the last file. ShowFile sniffs the format, loads the picture and
 * scales it into preview_, which backs the label's pixmap. MakePictureOpenDialog places a pane in
 * a non-native QFileDialog and forwards its currentChanged to SetFile. ChosenFiles merges the list
 * selection with names typed into the dialog's name box.
 */
#include "app/dialogs/picture_preview.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

#include "app/i18n/tr.h"
#include "app/widgets/bitmap_view.h"
#include "engine/painter.h"
#include "engine/raster.h"
#include "model/codecs/raster_manager.h"
#include "model/document/file_commands.h"
#include "model/io/file_status.h"
#include "model/shell/app_info.h"

namespace tv::app {

namespace {
constexpr int kPaneSize = 200;
}

TPicturePreview::TPicturePreview(QWidget* parent) : QWidget(parent) {
  setObjectName("PicturePreview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  imgPreview = new QLabel(this);
  imgPreview->setObjectName("imgPreview");
  imgPreview->setFixedSize(kPaneSize, kPaneSize);
  imgPreview->setAlignment(Qt::AlignCenter);
  imgPreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  lblInfo = new QLabel(this);
  lblInfo->setObjectName("lblInfo");
  lblInfo->setAlignment(Qt::AlignCenter);
  lblInfo->setWordWrap(true);
  lblInfo->setFixedWidth(kPaneSize);
  layout->addWidget(imgPreview);
  layout->addWidget(lblInfo);
  layout->addStretch(1);
  delay_.setSingleShot(true);
  // Reads pending_ when the timer fires, so only the path from the latest SetFile is shown.
  connect(&delay_, &QTimer::timeout, this, [this] { ShowFile(pending_); });
}

void TPicturePreview::SetFile(const QString& path, int delayMs) {
  pending_ = path;
  if (delayMs <= 0) {
    // Stopping the timer keeps an older delayed path from replacing this one later.
    delay_.stop();
    ShowFile(path);
  } else {
    // start() on a running timer restarts it, so each change within the delay pushes the read
    // back.
    delay_.start(delayMs);
  }
}

void TPicturePreview::ShowFile(const QString& path) {
  // Cleared first, so a missing or unreadable file leaves an empty pane and an empty Preview().
  preview_.Release();
  imgPreview->clear();
  lblInfo->clear();
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  const std::string file = path.toStdString();
  // The format by content, as the readers choose it; opened through the
  // model's check, so a pipe chosen in the dialog cannot stall the editor.
  uint8_t head[64];
  ssize_t got = 0;
  std::string why;
  if (const int fd = OpenPlainFile(file, why); fd >= 0) {
    // A failed read returns -1, clamped to 0 so the header length never goes negative.
    got = std::max<ssize_t>(0, ::read(fd, head, sizeof head));
    ::close(fd);
  }
  std::string format = RasterReaderFor(head, static_cast<size_t>(got));
  Bitmap picture;
  if (FileResult r = LoadRaster(file, picture); !r) {
    lblInfo->setText(Tr("No picture"));
    lblInfo->setToolTip(QString::fromStdString(r.Message()));
    return;
  }
  // Without a match by content, the extension without its first character names the format; no
  // extension gives "?".
  if (format.empty()) format = LowerExtension(file).empty() ? "?" : LowerExtension(file).substr(1);
  lblInfo->setText(QString("%1 x %2, %3")
                       .arg(picture.Width())
                       .arg(picture.Height())
                       .arg(QString::fromStdString(format)));
  lblInfo->setToolTip(path);
  // Fitted by the fit-in walk, which reads only the pixels it shows.
  const int side = kPaneSize - 4;
  // Shrinks only, never enlarges: a 3000 x 2000 photo gets k = 196 / 3000, about 0.065, and
  // becomes 196 x 130, while a 100 x 50 icon keeps k = 1.
  const double k = std::min(1.0, std::min(static_cast<double>(side) / picture.Width(),
                                          static_cast<double>(side) / picture.Height()));
  // Rounds down and keeps at least one pixel, so a 5000 x 1 strip still gives a 196 x 1 preview.
  const int w = std::max(1, static_cast<int>(picture.Width() * k));
  const int h = std::max(1, static_cast<int>(picture.Height() * k));
  preview_.SetSize(w, h);
  TRasPainter painter;
  // The white fill shows wherever the fit-in paint leaves the canvas untouched.
  painter.FillCanvas(preview_, w, h, clWhite);
  TViewRec view;
  painter.PaintBitmap_FitIn(view, picture, {0, 0, w - 1, h - 1}, preview_);
  // copy() gives the pixmap its own pixels, apart from preview_'s buffer, which the next ShowFile
  // releases.
  imgPreview->setPixmap(QPixmap::fromImage(BitmapView(preview_).copy()));
}

QString TPicturePreview::InfoText() const { return lblInfo->text(); }

QFileDialog* MakePictureOpenDialog(QWidget* parent, const QString& title, const QString& filters,
                                   int selectedFilter, const QString& folder, bool several) {
  QStringList list;
  for (const std::string& f : DialogFilters(filters.toStdString()))
    list << QString::fromStdString(f);
  QFileDialog* dlg = MakePictureOpenDialog(parent, title, list, folder, several);
  // Counts from 1: with "A|*.a|B|*.b" and 2 the B filter is shown; 0 or a number past the end
  // keeps the first.
  if (selectedFilter >= 1 && selectedFilter <= list.size())
    dlg->selectNameFilter(list[selectedFilter - 1]);
  return dlg;
}

QFileDialog* MakePictureOpenDialog(QWidget* parent, const QString& title,
                                   const QStringList& filters, const QString& folder,
                                   bool several) {
  auto* dlg = new QFileDialog(parent, title, folder);
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  dlg->setAcceptMode(QFileDialog::AcceptOpen);
  dlg->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dlg->setNameFilters(filters);
  if (!filters.isEmpty()) dlg->selectNameFilter(filters.first());
  auto* preview = new TPicturePreview(dlg);
  // The pane takes a new column right of the dialog's widgets, spanning from row 1 down; with a
  // layout that is not a grid it is created but never placed.
  if (auto* grid = qobject_cast<QGridLayout*>(dlg->layout()))
    grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1, Qt::AlignTop);
  QObject::connect(dlg, &QFileDialog::currentChanged, preview,
                   [preview](const QString& path) { preview->SetFile(path); });
  // The caller owns the returned dialog, which is parented to parent.
  return dlg;
}

QStringList ChosenFiles(const QFileDialog& dlg) {
  QStringList files = dlg.selectedFiles();
  const auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit) return files;
  const QString text = edit->text().trimmed();
  QStringList typed;
  if (text.contains(QLatin1Char('"'))) {
    // "a" "b": every odd piece between quotes is a name.
    const QStringList pieces = text.split(QLatin1Char('"'));
    // "a.png" "b.jpg" splits into "", "a.png", " ", "b.jpg", "", putting the names at odd indexes
    // 1 and 3.
    for (qsizetype i = 1; i < pieces.size(); i += 2)
      if (!pieces[i].isEmpty()) typed << pieces[i];
  } else if (!text.isEmpty()) {
    typed << text;
  }
  const QDir folder = dlg.directory();
  for (const QString& name : typed) {
    // Relative names resolve against the dialog's current folder; absolute ones stay as typed;
    // cleanPath then normalises both.
    const QString path = QDir::cleanPath(folder.absoluteFilePath(name));
    // Only existing files are added, and a path already in the selection is not added twice.
    if (QFileInfo(path).isFile() && !files.contains(path)) files << path;
  }
  // One file only in single mode: the first named.
  if (dlg.fileMode() == QFileDialog::ExistingFile && files.size() > 1) files = files.mid(0, 1);
  return files;
}

}  // namespace tv::app
