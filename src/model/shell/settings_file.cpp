#include "model/shell/settings_file.h"

#include "model/shell/app_info.h"

namespace tv {

namespace {
// The location is settled before the file is read.
std::string ResolvedSettingsFileName() {
  ResolveSettingsFile();
  return SettingsFileName();
}
}  // namespace

SettingsFile::SettingsFile() : store_(ResolvedSettingsFileName()) { SetSettings(&store_); }

SettingsFile::~SettingsFile() { SetSettings(nullptr); }

std::string SettingsFile::Save() {
  // The config folder is made by the first save, not by naming the file.
  if (FolderWithSlash(store_.Path()) == ConfigFolder()) ForceFolder(ConfigFolder());
  if (store_.Flush()) return {};
  const std::string why = !store_.LoadError().empty() ? store_.LoadError() : store_.SaveError();
  return "The settings could not be saved to \"" + store_.Path() + "\"" +
         (why.empty() ? std::string() : ": " + why);
}

}  // namespace tv
