#include "model/shell/settings_file.h"

#include <memory>

#include "model/shell/app_info.h"

namespace tv {

namespace {
std::unique_ptr<IniSettings> g_file;
}

IniSettings& InstallSettingsFile() {
  const std::string path = SettingsFileName();
  if (!g_file || g_file->Path() != path) {
    SetSettings(nullptr);
    if (g_file) g_file->Flush();
    g_file = std::make_unique<IniSettings>(path);
  }
  SetSettings(g_file.get());
  return *g_file;
}

void UninstallSettingsFile() {
  SetSettings(nullptr);
  if (g_file) g_file->Flush();
  g_file.reset();
}

}  // namespace tv
