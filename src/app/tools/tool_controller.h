// TToolController: the tool modes of the main canvas and the pointer state
// between button down, moves and button up. It owns one TTool per mode,
// draws the XOR outlines (drawing one twice erases it), keeps the brush
// settings the paint tools use and re-renders only the part of the canvas a
// stamp touched. The frame forwards its paint boxes' pointer events here;
// the controller and its tools see the editor through EditorContext (the
// document, services, dialogs) and ToolHost (the views and settings) only.
#pragma once
#include <QRect>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>
#include <vector>

#include "app/tools/tool.h"
#include "app/tools/tool_host.h"
#include "app/tools/tool_settings.h"
#include "engine/bitmap.h"
#include "engine/geometry.h"

namespace tv::app {

class TBasePaintboxRender;
class EditorContext;

// The five button and modifier sets the handlers tell apart.
enum class ShiftKind { Other, Left, ShiftLeft, CtrlLeft, Right, ShiftRight };
ShiftKind ClassifyShift(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

class TToolController {
 public:
  TToolController(EditorContext& ctx, ToolHost& host);
  ~TToolController();

  EditorContext& Ctx() const { return ctx_; }
  ToolHost& Host() const { return host_; }
  TToolSettings& Settings() const { return host_.ToolSettings(); }
  int Mode() const { return mode_; }
  // A registered mode; anything else, or an empty project, leaves Free Mode.
  void SetToolMode(int mode);
  // The mode number alone, nothing armed: a mode that waits for a layer, or
  // the mode a failed command puts back.
  void SetModeOnly(int mode) { mode_ = mode; }
  // The tool of a mode; nullptr for a number no tool has.
  TTool* ToolOf(int mode) const;
  // Every tool, in mode order.
  const std::vector<std::unique_ptr<TTool>>& AllTools() const { return all_; }

  // The paint boxes' pointer events (view coordinates).
  void MouseDown(TBasePaintboxRender* box, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers mods, int x, int y);
  void MouseMove(TBasePaintboxRender* box, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                 int x, int y);
  void MouseUp(TBasePaintboxRender* box, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x,
               int y);

  // ---- state the tools read
  ToolEvent MakeEvent(TPoint view) const;
  TBasePaintboxRender* Box() const { return box_; }
  bool LayerHit() const { return layerHit_; }
  // The gesture drags the active layer along (Shift + right button).
  bool LayerDragging() const { return layerDrag_; }
  TPoint DownView() const { return downView_; }
  double ResizeFactor() const { return resizeFactor_; }
  // A dialog of a tool is open: button-up handlers do nothing.
  bool InDialog = false;

  // The bitmap the paint tools change: the active layer's mask when the
  // editor says so (the Mask tab), else its image. nullptr without a layer.
  Bitmap* TargetBitmap() const;

  // ---- outline (viewport points of the current gesture)
  const std::vector<TPoint>& Outline() const { return outline_; }
  bool OutlineShown() const { return outlineShown_; }
  // XOR lime polygon on the box's back bitmap, every point moved by (dx, dy).
  void XorPolygon(const std::vector<TPoint>& points, int dx, int dy);
  // A yellow XOR rectangle between two viewport points (the crop and canvas
  // areas while their question is open).
  void XorRect(TPoint a, TPoint b);
  // The rotate and resize outlines for a pointer at (x, y); empty when none.
  std::vector<TPoint> RotatedOutline(int x, int y, int* degrees) const;
  std::vector<TPoint> ResizedOutline(int x, int y, double* factor) const;

  // Stamps made since the last button down (read by tests).
  int StampsInGesture = 0;

  // Re-renders the main canvas where a canvas rectangle shows, then repaints
  // it; falls back to a full render where a part cannot be rendered alone.
  void RenderCanvasRect(const TRect& canvasRect);
  // Set while a stroke repaints the main canvas: the navigator waits for
  // the button up.
  bool PaintingStroke() const { return paintingStroke_; }
  // The main canvas was repainted: the XOR outline on it is gone.
  void ForgetOutline() { outlineAt_ = kNoOutline; }

  // The settings panel (nullptr before it is built) and its hooks.
  std::function<void(int kind)> OnShowSettings;

 private:
  // The tool a gesture drives: none in Free Mode.
  TTool* GestureTool() const;
  // The paint modes' preparation: the image alone on show, the library's
  // brush once, the brush settings.
  void PreparePainting();
  void ShowOutline(std::vector<TPoint> points);
  void MoveOutline(int x, int y);
  void PickLayer(TPoint canvas);

  static constexpr TPoint kNoOutline{-500, -500};

  EditorContext& ctx_;
  ToolHost& host_;
  int mode_ = tmFree;
  std::vector<std::unique_ptr<TTool>> all_;
  std::vector<TTool*> byMode_;  // indexed by mode number
  TBasePaintboxRender* box_ = nullptr;
  ShiftKind shift_ = ShiftKind::Other;
  bool dragging_ = false;
  bool layerHit_ = false;
  bool layerDrag_ = false;
  TPoint downView_{};
  TPoint stampPoint_{};
  bool firstMove_ = false;
  double resizeFactor_ = 0;
  std::vector<TPoint> outline_;
  bool outlineShown_ = false;
  QRect outlineRect_;  // pixels of the outline drawn last
  bool libraryBrushTaken_ = false;
  // The pointer position the drawn outline belongs to; kNoOutline when the
  // box shows none.
  TPoint outlineAt_ = kNoOutline;
  bool paintingStroke_ = false;
};

}  // namespace tv::app
