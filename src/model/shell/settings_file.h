// The settings file of one run of the editor: located (ResolveSettingsFile),
// read and installed as the process's store when created; written once, by
// Save, when the program ends; uninstalled, without writing, when destroyed.
#pragma once
#include <string>

#include "model/shell/ini_settings.h"

namespace tv {

class SettingsFile {
 public:
  SettingsFile();
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  IniSettings& Store() { return store_; }
  // Writes the file. "" when it was written, otherwise a message naming the
  // file and the reason (the previous file is left as it was).
  std::string Save();

 private:
  IniSettings store_;
};

}  // namespace tv
