// TTool: one tool mode of the main canvas. The controller (tool_controller.h)
// keeps the pointer state and hands each tool events already mapped to
// viewport, canvas and active-layer coordinates. A gesture is Down, any
// number of Moves, then Click or Drag at button up.
#pragma once
#include <QString>

#include "engine/geometry.h"

namespace tv::app {

class TToolController;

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
  explicit TTool(TToolController& c) : c_(c) {}
  virtual ~TTool() = default;
  TTool(const TTool&) = delete;
  TTool& operator=(const TTool&) = delete;

  // An armed button down; inside tells whether it hit the active layer.
  // Returns false to disarm the gesture.
  virtual bool Down(const ToolEvent&, bool inside) { return inside || !NeedsLayerHit(); }
  // A pointer move while armed.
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
};

}  // namespace tv::app
