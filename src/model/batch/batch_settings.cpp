#include "model/batch/batch_settings.h"

#include <cstdio>
#include <string>

#include "model/codecs/raster_manager.h"
#include "model/io/file_status.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"

namespace tv {

std::string BatchSettingsFile() {
  // Read only: the batch mode and the thumbnailer make no folder and move
  // no file; an earlier version's file is read where it lies.
  for (const std::string& path :
       {SettingsFileName(), ConfigFolder() + AppName() + ".ini", FormerSettingsFileName()})
    if (IsPlainFile(path)) return path;
  return "";
}

TColor ApplyBatchSettings() {
  const std::string path = BatchSettingsFile();
  if (path.empty()) return clWhite;
  IniSettings ini(path);
  if (!ini.LoadError().empty()) std::fprintf(stderr, "%s\n", ini.LoadError().c_str());
  TRasManager limits;
  limits.LoadSettings(ini);
  return static_cast<TColor>(ini.ReadInteger("TRasFrame", "FCanvasFillColor", clWhite));
}

}  // namespace tv
