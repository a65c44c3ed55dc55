// EditorContext: what tools and command files see of the editor. They get
// the project (layer list, active layer, work canvas), the services, the
// dialogs and the command registry, and ask for re-rendering; the frame's
// widgets stay its own. TRasFrame implements it.
#pragma once
#include <QString>
#include <cstdint>

#include "engine/ras_image.h"

class QWidget;

namespace tv {
class TRasImageManager;
class TRasPainter;
}  // namespace tv

namespace tv::app {

class EditorActions;
class EditorDialogs;

struct TWorkCanvas {
  int32_t wWidth = 0;
  int32_t wHeight = 0;
  bool operator==(const TWorkCanvas&) const = default;
};

class EditorContext {
 public:
  virtual ~EditorContext() = default;

  virtual TRasImageList& Layers() = 0;
  virtual int ActiveLayerIndex() const = 0;
  virtual PRasImage ActiveLayer() const = 0;
  virtual void SetActiveLayer(int index) = 0;
  virtual TWorkCanvas& WorkCanvas() = 0;

  virtual TRasImageManager& Manager() const = 0;
  virtual TRasPainter& Painter() const = 0;
  virtual EditorDialogs& Dialogs() const = 0;
  virtual EditorActions& Actions() const = 0;
  // The parent for windows a command opens itself.
  virtual QWidget* DialogParent() = 0;

  // The layer list changed (added, removed, reordered, pixels): refresh the
  // layers panel and re-render what shows layers.
  virtual void LayersChanged() = 0;
  // Re-render the picture of the current page.
  virtual void RenderCurrent() = 0;
  virtual void SetStatusText(int panel, const QString& text) = 0;

  // The undo snapshot of a layer, taken once at the start of an edit.
  virtual void SaveUndo(const PRasImage& layer) = 0;
  // Paint tools and corrections change the active layer's mask instead of
  // its image (the "Mask" tab of the active-layer page is selected).
  virtual bool PaintOnMask() const = 0;
};

}  // namespace tv::app
