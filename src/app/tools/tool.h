// TTool: one tool mode of the main canvas. A tool declares itself in a
// ToolInfo (its mode number, command, icon, cursor, hint, the page it wants
// and its outline); the controller (tool_controller.h) keeps the pointer
// state and hands the tool events already mapped to viewport, canvas and
// active-layer coordinates. A gesture is Down, any number of Moves, then
// Click or Drag at button up. A new tool is one file pair and one line in
// tool_registry.cpp.
#pragma once
#include <QCursor>
#include <QString>

#include "engine/geometry.h"

namespace tv::app {

class TToolController;

// The mode numbers (the frame's ToolMode).
enum ToolModeId {
  tmFree = 0,
  tmMove,
  tmCrop,
  tmRotate,
  tmResize,
  tmTransparent,
  tmCanvasSize,
  tmSpray,
  tmSaturation,
  tmBrightness,
  tmContrast,
  tmBlur,
  tmEraser,
  tmFill,
  tmText
};

// The page a tool wants when it is chosen.
enum class ToolPage {
  Any,          // the page stays as the user left it
  ActiveLayer,  // the tool works on the layer alone: "Active Layer" is shown
};

// The feedback drawn in XOR from button down (drawing it twice erases it).
enum class OutlineKind {
  None,
  LayerRect,               // the active layer's rectangle, following the pointer
  TurnedLayerRect,         // the same, turned by the drag's height
  ScaledLayerRect,         // the same, scaled by the drag's height, keeping its proportions
  BrushCircle,             // the brush's circle at the pointer
  BrushCircleOnLayerPage,  // the same, on the active-layer page only
};

// Where the tool's command sits in the tools tool bar.
enum class ToolBarPlace { None, BeforePaint, AfterPaint };

struct ToolInfo {
  int Id = tmFree;                 // the mode number
  const char* ActionId = nullptr;  // its command's object name (translations key on it)
  const char* Caption = nullptr;   // the command's caption
  const char* Name = nullptr;      // the mode's own name
  const char* Icon = nullptr;      // the command's icon (resource)
  const char* Cursor = nullptr;    // the pointer's shape (resource); nullptr: the arrow
  TPoint HotSpot{16, 16};          // in the cursor's 32 x 32 pixels
  const char* Hint = "";           // status panel 2 while the mode is on
  ToolPage Page = ToolPage::Any;
  bool RubberBand = false;        // the paint boxes draw the dragged rectangle
  bool LayerFrame = true;         // the active layer's frame is shown
  bool LeavesWorkCanvas = false;  // the work canvas is switched off (the layer moves or grows)
  bool Paint = false;             // a paint mode: brush settings, the image alone on show
  bool Stroke = false;            // stamps the brush along the pointer's moves
  OutlineKind Outline = OutlineKind::None;
  ToolBarPlace Bar = ToolBarPlace::None;
  bool InDrawMenu = false;  // listed in the paint pop-up (pmDraw)
  int Key = 0;              // the command's shortcut (a Qt::Key), 0 for none
};

struct ToolEvent {
  TPoint View;           // paint box pixels
  TPoint Canvas;         // ViewToCanvas(MainView, View)
  TPoint Layer;          // Canvas minus the active layer's (Left, Top)
  bool Increase = true;  // Shift held (Ctrl + left: false)
};

// Marks a tool's dialog as open for its scope, also when the dialog throws
// (a stuck flag would swallow every later button up).
class DialogScope {
 public:
  explicit DialogScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~DialogScope() { flag_ = false; }
  DialogScope(const DialogScope&) = delete;
  DialogScope& operator=(const DialogScope&) = delete;

 private:
  bool& flag_;
};

class TTool {
 public:
  TTool(TToolController& c, const ToolInfo& info) : c_(c), info_(info) {}
  virtual ~TTool() = default;
  TTool(const TTool&) = delete;
  TTool& operator=(const TTool&) = delete;

  const ToolInfo& Info() const { return info_; }
  // The pointer shape while the mode is on (our own drawings, their hot
  // spot marked inside them).
  QCursor Cursor() const;

  // An armed button down; inside tells whether it hit the active layer.
  // Returns false to disarm the gesture.
  virtual bool Down(const ToolEvent&, bool inside) { return inside || !NeedsLayerHit(); }
  // A pointer move while armed (for stroke tools: when a stamp is due).
  virtual void Move(const ToolEvent&) {}
  // Button up within 5 pixels of the down point; true when something changed.
  virtual bool Click(const ToolEvent&) { return false; }
  // Button up farther away.
  virtual bool Drag(const ToolEvent& down, const ToolEvent& up) {
    (void)down;
    (void)up;
    return false;
  }
  // Gestures that start outside the active layer do nothing.
  virtual bool NeedsLayerHit() const { return false; }

 protected:
  TToolController& c_;

 private:
  const ToolInfo& info_;
};

}  // namespace tv::app
