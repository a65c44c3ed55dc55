// TBasePaintboxRender: the drawing surface of every picture on screen. It
// keeps two bitmaps: RenderBitmap, rebuilt only by Render (through OnRender,
// the slow compositing), and the back bitmap the widget shows, which Paint
// makes by copying RenderBitmap and letting the owner draw overlays
// (OnPaint). XOR feedback (the rubber band) is drawn into the back bitmap,
// so drawing it twice leaves the pixels as they were.
//
// No exception leaves its event handlers: one thrown by OnRender, OnPaint or
// OnResize during a paint, resize or show event ends that handler, the box
// shows its background colour (never a half-built picture) and the message
// goes to OnError once, after the event returned. Render and Paint called by
// the owner (inside a command) still throw, so the command's guard can put
// its state back.
#pragma once
#include <QWidget>
#include <functional>
#include <vector>

#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/geometry.h"

namespace tv::app {

enum class TDrawMode { dmNone, dmFrame, dmLine, dmPolyLine, dmFinal };

// Positions that mean "no rubber band drawn".
inline constexpr int kNoOutline = -500;

class TBasePaintboxRender : public QWidget {
  Q_OBJECT

 public:
  using TRenderEvent = std::function<void(TBasePaintboxRender* sender, Bitmap& renderBmp)>;
  // Overlays, drawn on the back bitmap right after the copy.
  using TPaintEvent = std::function<void(TBasePaintboxRender* sender, Bitmap& canvas)>;
  using TMouseEvent =
      std::function<void(TBasePaintboxRender* sender, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y)>;

  explicit TBasePaintboxRender(QWidget* parent = nullptr);
  ~TBasePaintboxRender() override;

  TColor DrawColor() const { return drawColor_; }
  void SetDrawColor(TColor c);
  TDrawMode DrawMode() const { return drawMode_; }
  void SetDrawMode(TDrawMode m);
  TColor BackGroundColor() const { return backGroundColor_; }
  void SetBackGroundColor(TColor c);
  bool ShowCenter() const { return showCenter_; }
  void SetShowCenter(bool v);

  // Rebuilds RenderBitmap (OnRender, or a BackGroundColor fill), then PaintNow.
  // Nothing before the bitmap exists (before the control is first shown).
  // Asked for while any render runs, it waits and runs after that one.
  void Render();
  static bool RenderRunning();
  // How many times OnRender rebuilt the picture (for tests and profiles).
  uint64_t RenderCount() const { return renderCount_; }
  // Copies RenderBitmap to the screen with the overlays; never renders.
  void Paint();
  // Paint when only the given part of RenderBitmap (and of the overlays)
  // changed: the widget updates just that part.
  void Paint(const QRect& changed);
  // Paint, shown at once.
  void PaintNow();
  // Calls Paint when asked to.
  virtual void PaintIf(bool doPaint);

  bool HasRenderBitmap() const { return renderBitmap_ != nullptr; }
  // The rendered picture (empty before the first show).
  Bitmap& RenderBitmap();
  // What the widget shows: the copy plus overlays and XOR feedback.
  const Bitmap& Canvas() const { return canvas_; }
  Bitmap& Canvas() { return canvas_; }
  // Marks a part of the canvas as changed (overlays drawn outside OnPaint).
  void CanvasChanged(const QRect& r);

  TRenderEvent OnRender;
  TPaintEvent OnPaint;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  // The wheel turned over the control (delta > 0 away from the user).
  std::function<void(TBasePaintboxRender* sender, const QPoint& globalPos, int delta)> OnMouseWheel;
  // The control was resized; runs before the Render that follows a resize.
  std::function<void(TBasePaintboxRender* sender)> OnResize;
  // An error ended one of the box's event handlers. Called once per failure
  // run: the next Render that succeeds arms it again. Without a handler the
  // message goes to ReportHandlerError (guarded_application.h).
  std::function<void(TBasePaintboxRender* sender, const QString& message)> OnError;

  // Pointer positions: at the last button down, the last button up and the
  // last move with a drawn outline (kNoOutline when none is drawn).
  int DownX = 0, DownY = 0;
  int UpX = 0, UpY = 0;
  int LastX = kNoOutline, LastY = kNoOutline;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void EnsureRenderBitmap();
  // Runs an event handler's body; on an exception: ShowBackground when
  // asked to, then report. Returns false when the body failed.
  bool Guarded(const std::function<void()>& body, bool clearPicture);
  void ShowBackground();
  void ReportError(const QString& message);
  // Down -> (DownX, LastY) -> Last -> (LastX, DownY) -> Down in XOR; returns
  // the pixels touched.
  QRect XorFrame(int x, int y);
  QRect XorLine(TPoint a, TPoint b, TColor colour);

  Bitmap* renderBitmap_ = nullptr;
  Bitmap canvas_;
  TColor drawColor_ = clWhite;
  TDrawMode drawMode_ = TDrawMode::dmFrame;
  TColor backGroundColor_ = clBlack;
  bool showCenter_ = false;
  uint64_t renderCount_ = 0;
  bool painted_ = false;  // the canvas holds a copy of the current RenderBitmap
  bool rendering_ = false;
  bool errorReported_ = false;  // a failure was reported; no Render succeeded since
  // Rendered while hidden: owners may skip their work then, so the picture is
  // made again when the box is shown.
  bool renderedHidden_ = false;

  std::vector<TPoint> points_;  // dmPolyLine
  // dmLine: a first click was made; the rubber line is drawn.
  bool lineStarted_ = false;
  bool lineDrawn_ = false;
  TPoint lineStart_{}, lineEnd_{};
};

}  // namespace tv::app
