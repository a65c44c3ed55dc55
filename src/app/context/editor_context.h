// EditorContext: what tools and command files see of the editor. They get
// the document (layer list, active layer, work canvas), the services, the
// dialogs and the command registry, and ask for re-rendering; the frame's
// widgets stay its own. TRasFrame implements it.
#pragma once
#include <QString>
#include <cstdint>

#include "engine/ras_image.h"
#include "model/document/project.h"

class QWidget;

namespace tv {
class TRasImageManager;
class TRasPainter;
}  // namespace tv

namespace tv::app {

class EditorActions;
class EditorDialogs;

class EditorContext {
 public:
  virtual ~EditorContext() = default;

  // The document: every change to the layers, the active layer and the
  // canvas goes through it, and the views follow its notices.
  virtual Project& Doc() = 0;
  virtual const Project& Doc() const = 0;
  TRasImageList& Layers() { return Doc().Layers(); }
  const TRasImageList& Layers() const { return Doc().Layers(); }
  int ActiveLayerIndex() const { return Doc().ActiveIndex(); }
  PRasImage ActiveLayer() const { return Doc().ActiveLayer(); }
  void SetActiveLayer(int index) { Doc().SetActiveIndex(index); }
  const TWorkCanvas& WorkCanvas() const { return Doc().WorkCanvas(); }
  void SetWorkCanvas(TWorkCanvas canvas) { Doc().SetWorkCanvas(canvas); }

  virtual TRasImageManager& Manager() const = 0;
  virtual TRasPainter& Painter() const = 0;
  virtual EditorDialogs& Dialogs() const = 0;
  virtual EditorActions& Actions() const = 0;
  // The parent for windows a command opens itself.
  virtual QWidget* DialogParent() = 0;

  // Code that edited the layer list in place tells the document, which tells
  // the views.
  void LayersChanged() { Doc().LayersEdited(); }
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
