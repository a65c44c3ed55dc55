// The editor's state as small values, each with one home in the frame:
// how the views look at the document, how the workspace shows it and which
// files the user went through. A failed command copies the view and display
// values back whole instead of listing their fields.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/colour.h"
#include "engine/geometry.h"
#include "engine/view_control.h"

namespace tv::app {

// Members of TDisplaySettings::ActLyrDisplay.
enum TActLyrDisplayItem : uint8_t { adMask = 1, adAlpha = 2 };

inline constexpr int kDisplayRealImage = 0;
inline constexpr int kDisplayRectangle = 1;
inline constexpr int kPageAllLayers = 0;
inline constexpr int kPageActiveLayer = 1;
inline constexpr size_t kMaxRecentFiles = 10;

// Where the main canvas and the navigator look (scale and centre each).
struct TViewState {
  TViewRec Main{};
  TViewRec Nav{};
  // The scroll bars' range: the layers' bounds, or the active layer's after
  // Home Active Layer.
  TRect ScrollRect{};
  // The window of the last Home command, fitted again after a resize until
  // the view changes otherwise.
  std::optional<TRect> HomeWindow;
};

// How the workspace shows the document; the start values are set in
// SetDefaults only.
struct TDisplaySettings {
  TColor CanvasFillColor = {};
  TColor CanvasFontColor = {};
  bool WorkCanvasOn = {};
  bool CanvasFrameOn = {};
  bool OnlyInside = {};
  bool DarkOutside = {};
  int DisplayMode = {};
  bool AlphaOn = {};
  bool ShowActLyrFrame = {};
  uint8_t ActLyrDisplay = {};
  bool AutoZoomSmall = true;
};

// The folders the file windows start in, the recent files (newest first,
// kept in the settings file) and the demo pictures' folder.
struct TFileHistory {
  std::string LastOpenRoot;
  std::string LastSaveRoot;
  std::vector<std::string> RecentFiles;
  // "Load Demo Files" reads its pictures here; empty: the program's folder.
  std::string DemoFolder;
};

}  // namespace tv::app
