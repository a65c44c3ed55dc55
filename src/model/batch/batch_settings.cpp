#include "model/batch/batch_settings.h"

#include <cstdio>
#include <string>

#include "model/codecs/raster_manager.h"
#include "model/io/file_status.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"

namespace tv {

std::string BatchSettingsFile() {
  std::string path = SettingsFileName();
  if (!IsPlainFile(path)) path = WorkFolder() + AppName() + ".ini";
  return IsPlainFile(path) ? path : "";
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
