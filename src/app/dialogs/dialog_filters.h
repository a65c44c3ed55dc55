// The file dialogs' filters, in the program's pipe notation ("Text|pattern|
// Text|pattern"), shared by the file and layer commands.
#pragma once
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <string>

#include "app/i18n/tr.h"
#include "model/codecs/raster_manager.h"
#include "model/document/file_commands.h"
#include "model/shell/app_info.h"

namespace tv::app {

inline constexpr const char* kProjectOpenFilter =
    "RIS/RIZ file(*.RIS, *.RIZ)|*.ris;*riz| All(*.*)|*.*";
inline constexpr const char* kProjectSaveFilter = "RIS File(*.ris)|*.ris|RIZ File(*.riz)|*.riz";
inline constexpr const char* kRasterOpenFilter =
    "All(*.*)|*.*|All Raster File|*.bmp;*.jpg;*.gif;*.wmf;*.tif;*.pcx";
inline constexpr const char* kAnyOpenFilter =
    "RIS/RIZ file(*.RIS, *.RIZ)|*.ris;*.riz|All Raster File|*.bmp;*.jpg;*.gif;*.wmf;*.tif;*.pcx| "
    "All(*.*)|*.*";
inline constexpr const char* kRasterSaveFilter =
    "Windows Bitmap(*.bmp)|*.bmp|JPEG(*.jpg)|*.jpg|GIF(*.gif)|*.gif|PNG(*.png)|*.png|"
    "TIFF(*.tif)|*.tif";

// Qt's "Text (*.a *.b)" filters from the pipe notation.
inline QStringList Filters(const char* pipe) {
  QStringList out;
  for (const std::string& f : DialogFilters(pipe)) out << QString::fromStdString(f);
  return out;
}

// "*.bmp *.rle *.jpg ..." of every type the readers take. The dialogs match
// names ignoring letter case, so "PHOTO.JPG" is offered too.
inline QString PicturePatterns() {
  QStringList patterns;
  for (const std::string& ext : ReadableExtensions())
    patterns << QStringLiteral("*.") + QString::fromStdString(ext);
  return patterns.join(QLatin1Char(' '));
}

// Qt filters of the picture dialogs: every readable type first (the one
// shown), then projects when asked for, then any file.
inline QStringList PictureOpenFilters(bool withProjects) {
  QStringList out;
  if (withProjects) {
    out << Tr("Pictures and projects") + QStringLiteral(" (*.ris *.riz ") + PicturePatterns() +
               QStringLiteral(")");
    out << Tr("Projects") + QStringLiteral(" (*.ris *.riz)");
  }
  out << Tr("Pictures") + QStringLiteral(" (") + PicturePatterns() + QStringLiteral(")");
  out << Tr("All files") + QStringLiteral(" (*)");
  return out;
}

// Where an open dialog starts: the folder last opened from, or the user's
// Pictures folder (else home) when there is none yet. The program's own
// data folder was the old default and is no place for the user's files.
inline QString OpenStartFolder(const std::string& last) {
  const QString folder = QString::fromStdString(last);
  const auto same = [&folder](const std::string& other) {
    return !other.empty() &&
           QDir::cleanPath(folder) == QDir::cleanPath(QString::fromStdString(other));
  };
  if (!folder.isEmpty() && QFileInfo(folder).isDir() && !same(DataPath()) && !same(AppPath()))
    return folder;
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QDir::homePath();
}

}  // namespace tv::app
