// ToolHost: what the tools see of the window they work in, beside the
// document and services of EditorContext: the main canvas and its view, the
// display switches a tool turns on or off, the tool settings and the brush
// library. The frame implements it; the tools never see the frame.
#pragma once
#include <Qt>
#include <cstdint>

#include "app/context/editor_state.h"
#include "engine/ras_image.h"
#include "engine/view_control.h"

namespace tv {
class ReducedLevels;
}

namespace tv::app {

class TBasePaintboxRender;
struct TToolSettings;

class ToolHost {
 public:
  virtual ~ToolHost() = default;

  // ---- the views
  // Where the main canvas looks; the tools map the pointer through it.
  virtual TViewRec& MainView() = 0;
  virtual const TViewRec& MainView() const = 0;
  virtual TBasePaintboxRender* MainBox() const = 0;
  virtual TBasePaintboxRender* ActiveLayerBox() const = 0;
  // kPageAllLayers or kPageActiveLayer.
  virtual int CurrentPage() const = 0;
  virtual void ShowActiveLayerPage() = 0;
  // After a tool moved the main view: scroll bars, navigator, status.
  virtual void AfterViewChange() = 0;
  // A plain click or drag ends as it does without a tool (zoom, pan).
  virtual void FreeModeMouseUp(TBasePaintboxRender* box, Qt::MouseButton button) = 0;
  // A command holds the document (loading, saving): nothing renders.
  virtual bool Locked() const = 0;

  // ---- display switches
  virtual const TDisplaySettings& Display() const = 0;
  virtual void SetShowActLyrFrame(bool v) = 0;
  virtual void SetWorkCanvasOn(bool v) = 0;
  virtual void SetActLyrDisplay(uint8_t s) = 0;

  // ---- tool settings and brushes
  virtual TToolSettings& ToolSettings() = 0;
  virtual const TRasImageList& BrushList() const = 0;
  // The brush changed colour: the settings panel shows it again.
  virtual void BrushRecoloured() = 0;
  // Free Mode was chosen: the debug display ends with it.
  virtual void FreeModeChosen() = 0;

  // ---- strokes
  // The layers' reduced copies the main canvas samples when zoomed out
  // (nullptr: none); a stroke updates the part it painted.
  virtual ReducedLevels* ScreenLevels() { return nullptr; }
  // Renders the viewport rectangle r of the Active Layer page into its
  // render bitmap; false when its picture cannot be made in parts.
  virtual bool RenderActiveLayerPart(const TRect& /*r*/) { return false; }
};

}  // namespace tv::app
