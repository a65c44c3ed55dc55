// Defaults and the frame's keys in the settings file.
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include "app/frame/ras_frame.h"
#include "engine/settings_store.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"

namespace tv::app {

namespace {
// The settings file is read and written under these exact section strings, so a changed string no
// longer finds the values stored under the old one.
constexpr const char* kFrame = "TRasFrame";
constexpr const char* kBrush = "Brush Settings";
constexpr const char* kHistory = "Histry Files";

// Slot keys are numbered from zero, e.g. HistoryKey(2) gives "FHistryFile2"; ReadSettings and
// WriteSettings both use slots 0 to kMaxRecentFiles - 1.
std::string HistoryKey(size_t i) { return "FHistryFile" + std::to_string(i); }

// A missing key yields the fallback through ReadInteger; a stored value outside -1..0xFFFFFF, e.g.
// 0x1000000 or -2, is also replaced by the fallback rather than cut down.
TColor ReadColour(const SettingsStore& s, const char* section, const char* key, TColor fallback) {
  const int64_t v = s.ReadInteger(section, key, fallback);
  return (v >= -1 && v <= 0xFFFFFF) ? static_cast<TColor>(v) : fallback;
}

// Out-of-range values are clamped, not replaced: a stored 5000000000 becomes 2147483647, and the
// caller's fallback only applies to a missing key.
int32_t ReadInt32(const SettingsStore& s, const char* section, const char* key, int32_t fallback) {
  const int64_t v = s.ReadInteger(section, key, fallback);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
// The program's folder, unless it is an installed one that belongs to the
// package manager: then the user's home.
std::string DefaultSaveRoot() {
  // Without an installed layout the save root is the program's path as AppPath returns it.
  if (!InstalledLayout()) return AppPath();
  const char* home = std::getenv("HOME");
  // HOME is used only when it is set and absolute; the appended slash makes it a folder root. An
  // unset, empty or relative HOME falls back to DataPath.
  return home && *home == '/' ? std::string(home) + "/" : DataPath();
}
}  // namespace

void TRasFrame::SetDefaults() {
  // The built-in start values, used when there is no settings file at all.
  files_.LastOpenRoot.clear();  // none yet: open dialogs start in Pictures
  files_.LastSaveRoot = DefaultSaveRoot();
  display_.CanvasFillColor = 0xFFFFFF;
  display_.CanvasFontColor = 0x008000;
  SetWorkCanvas({800, 600});
  toolSettings_.Strength = 255;
  toolSettings_.Size = 100;
  toolSettings_.ForeColor = 0xFFFFFF;
  toolSettings_.BackColor = 0x202020;
  display_.WorkCanvasOn = true;
  display_.CanvasFrameOn = false;
  display_.OnlyInside = false;
  display_.DarkOutside = false;
  display_.DisplayMode = kDisplayRealImage;
  display_.AlphaOn = true;
  display_.ShowActLyrFrame = false;
  // Both active-layer display bits are set, so the navigator starts with the mask and the layer's
  // opacity applied.
  display_.ActLyrDisplay = adMask | adAlpha;
}

// With no settings file every value keeps what it had, normally the SetDefaults values; otherwise
// each key is read with its own fallback.
void TRasFrame::ReadSettings(const SettingsStore& s) {
  if (!s.Exists()) return;
  files_.LastOpenRoot = s.ReadString(kFrame, "FLastOpenRoot", "");
  files_.LastSaveRoot = s.ReadString(kFrame, "FLastSaveRoot", DefaultSaveRoot());
  display_.CanvasFillColor = ReadColour(s, kFrame, "FCanvasFillColor", 0xFFFFFF);
  display_.CanvasFontColor = ReadColour(s, kFrame, "FCanvasFontColor", 0x008000);
  SetWorkCanvas({ReadInt32(s, kFrame, "FWorkCanvas.wWidth", 800),
                 ReadInt32(s, kFrame, "FWorkCanvas.wHeight", 600)});
  // The strength is held in one byte: below 10 becomes 10, above 255 is 255.
  toolSettings_.Strength = static_cast<uint8_t>(
      std::clamp<int64_t>(s.ReadInteger(kBrush, "FDrawStrength", 255), 10, 255));
  // Only a lower bound applies: a stored 0 or negative size becomes 2, while large sizes pass
  // through unchanged.
  toolSettings_.Size = std::max(ReadInt32(s, kBrush, "FDrawSize", 50), 2);
  toolSettings_.ForeColor = ReadColour(s, kBrush, "FDrawForeColor", 0xFFFFFF);
  toolSettings_.BackColor = ReadColour(s, kBrush, "FDrawBackColor", 0x808080);
  // Any nonzero stored integer counts as true.
  WheelUpZoomsIn = s.ReadInteger(kFrame, "FWheelUpZoomsIn", 1) != 0;
  // The width is only set when the key exists, so without it the panel keeps its current width
  // instead of being reset.
  if (s.HasKey(kFrame, "FRightPanelWidth"))
    SetRightPanelWidth(ReadInt32(s, kFrame, "FRightPanelWidth", kRightPanelWidth));
  // Empty slots and paths that no longer exist on disk are skipped, so the list closes up in its
  // stored order; up to kMaxRecentFiles entries are kept.
  files_.RecentFiles.clear();
  for (size_t i = 0; i < kMaxRecentFiles; ++i) {
    const std::string path = s.ReadString(kHistory, HistoryKey(i), "");
    if (path.empty()) continue;
    if (QFileInfo::exists(QString::fromStdString(path))) files_.RecentFiles.push_back(path);
  }
}

void TRasFrame::WriteSettings(SettingsStore& s) const {
  s.WriteString(kFrame, "FLastOpenRoot", files_.LastOpenRoot);
  s.WriteString(kFrame, "FLastSaveRoot", files_.LastSaveRoot);
  s.WriteInteger(kFrame, "FCanvasFillColor", display_.CanvasFillColor);
  s.WriteInteger(kFrame, "FCanvasFontColor", display_.CanvasFontColor);
  s.WriteInteger(kFrame, "FWorkCanvas.wWidth", WorkCanvas().wWidth);
  s.WriteInteger(kFrame, "FWorkCanvas.wHeight", WorkCanvas().wHeight);
  s.WriteInteger(kFrame, "FWheelUpZoomsIn", WheelUpZoomsIn ? 1 : 0);
  s.WriteInteger(kFrame, "FRightPanelWidth", RightPanelWidth());
  s.WriteInteger(kBrush, "FDrawStrength", toolSettings_.Strength);
  s.WriteInteger(kBrush, "FDrawSize", toolSettings_.Size);
  s.WriteInteger(kBrush, "FDrawForeColor", toolSettings_.ForeColor);
  s.WriteInteger(kBrush, "FDrawBackColor", toolSettings_.BackColor);
  // For an ini store every slot is deleted first, so a list shorter than the last saved one leaves
  // no stale entries behind; other stores only have the written slots overwritten.
  if (auto* ini = dynamic_cast<IniSettings*>(&s)) {
    for (size_t i = 0; i < kMaxRecentFiles; ++i) ini->DeleteKey(kHistory, HistoryKey(i));
  }
  // At most kMaxRecentFiles entries are written, packed from slot 0 in list order.
  const size_t n = std::min(files_.RecentFiles.size(), kMaxRecentFiles);
  for (size_t i = 0; i < n; ++i) s.WriteString(kHistory, HistoryKey(i), files_.RecentFiles[i]);
}

}  // namespace tv::app
