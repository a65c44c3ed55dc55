// The process's settings file: installs an IniSettings at SettingsFileName()
// as the global store the service classes read on creation and write on
// their last release. Start-up calls ResolveSettingsFile() first.
#pragma once
#include "model/shell/ini_settings.h"

namespace tv {

// Creates (or re-creates, after the location changed) the store and installs it.
IniSettings& InstallSettingsFile();
// Writes pending changes and restores the file-less store.
void UninstallSettingsFile();

}  // namespace tv
