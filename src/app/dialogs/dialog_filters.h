// The file dialogs' filters, in the program's pipe notation ("Text|pattern|
// Text|pattern"), shared by the file and layer commands.
#pragma once
#include <QString>
#include <QStringList>
#include <string>

#include "model/document/file_commands.h"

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

}  // namespace tv::app
