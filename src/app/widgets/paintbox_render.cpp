#include "app/widgets/paintbox_render.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "app/guarded_application.h"
#include "app/widgets/bitmap_view.h"
#include "engine/raster.h"

namespace tv::app {

namespace {

// Renders run one at a time in the whole editor: the painter's scratch
// bitmaps are shared, and a render asked for while another runs (a resize
// or a timer delivered while the running one polls for Esc) would paint into
// the same bitmap half-way through. Such a request waits here and runs once
// the outermost render has returned.
int g_renderDepth = 0;
std::vector<QPointer<TBasePaintboxRender>> g_waiting;

struct RenderScope {
  bool& flag;
  explicit RenderScope(bool& f) : flag(f) {
    ++g_renderDepth;
    flag = true;
  }
  ~RenderScope() {
    --g_renderDepth;
    flag = false;
  }
};

}  // namespace

TBasePaintboxRender::TBasePaintboxRender(QWidget* parent) : QWidget(parent) {
  // The widget paints every pixel itself from the back bitmap.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setMinimumSize(1, 1);
}

TBasePaintboxRender::~TBasePaintboxRender() {
  g_waiting.erase(std::remove(g_waiting.begin(), g_waiting.end(), this), g_waiting.end());
  delete renderBitmap_;
}

void TBasePaintboxRender::SetDrawColor(TColor c) {
  drawColor_ = c;
  Paint();
}

void TBasePaintboxRender::SetDrawMode(TDrawMode m) {
  drawMode_ = m;
  lineStarted_ = lineDrawn_ = false;
  if (m == TDrawMode::dmPolyLine) points_.clear();
}

void TBasePaintboxRender::SetBackGroundColor(TColor c) {
  backGroundColor_ = c;
  Render();
}

void TBasePaintboxRender::SetShowCenter(bool v) {
  showCenter_ = v;
  Paint();
}

Bitmap& TBasePaintboxRender::RenderBitmap() {
  EnsureRenderBitmap();
  return *renderBitmap_;
}

void TBasePaintboxRender::EnsureRenderBitmap() {
  if (renderBitmap_) return;
  renderBitmap_ = new Bitmap(std::max(width(), 0), std::max(height(), 0));
  FillBitmapColor(*renderBitmap_, backGroundColor_);
}

bool TBasePaintboxRender::RenderRunning() { return g_renderDepth > 0; }

void TBasePaintboxRender::Render() {
  if (!renderBitmap_) return;
  if (g_renderDepth > 0) {
    if (std::find(g_waiting.begin(), g_waiting.end(), this) == g_waiting.end())
      g_waiting.emplace_back(this);
    return;
  }
  {
    RenderScope scope(rendering_);
    if (renderBitmap_->Width() != width() || renderBitmap_->Height() != height())
      renderBitmap_->SetSize(width(), height());
    renderedHidden_ = !isVisible();
    ++renderCount_;
    if (OnRender)
      OnRender(this, *renderBitmap_);
    else
      FillBitmapColor(*renderBitmap_, backGroundColor_);
  }
  PaintNow();
  errorReported_ = false;
  while (!g_waiting.empty() && g_renderDepth == 0) {
    const QPointer<TBasePaintboxRender> next = g_waiting.front();
    g_waiting.erase(g_waiting.begin());
    if (next) next->Render();
  }
}

void TBasePaintboxRender::Paint() { Paint(rect()); }

void TBasePaintboxRender::Paint(const QRect& changed) {
  // A half-rendered bitmap is never shown; Render paints when it is done.
  if (rendering_) return;
  EnsureRenderBitmap();
  Bitmap& rb = *renderBitmap_;
  if (rb.Width() != width() || rb.Height() != height()) {
    rb.SetSize(width(), height());
    FillBitmapColor(rb, backGroundColor_);
  }
  if (!OnRender) FillBitmapColor(rb, backGroundColor_);
  canvas_.Assign(rb);
  if (OnPaint) OnPaint(this, canvas_);
  if (drawMode_ == TDrawMode::dmPolyLine && points_.size() >= 2) {
    for (size_t i = 0; i < points_.size(); ++i)
      DrawLine(canvas_, points_[i], points_[(i + 1) % points_.size()], drawColor_, PenMode::Xor);
  }
  if (showCenter_) {
    const int cx = width() / 2, cy = height() / 2;
    DrawLine(canvas_, {cx - 10, cy}, {cx + 10, cy}, drawColor_, PenMode::Xor);
    DrawLine(canvas_, {cx, cy - 10}, {cx, cy + 10}, drawColor_, PenMode::Xor);
  }
  LastX = LastY = kNoOutline;
  lineDrawn_ = false;
  painted_ = true;
  update(changed);
}

void TBasePaintboxRender::PaintNow() {
  Paint();
  if (isVisible()) repaint();
}

void TBasePaintboxRender::PaintIf(bool doPaint) {
  if (doPaint) Paint();
}

void TBasePaintboxRender::CanvasChanged(const QRect& r) { update(r); }

bool TBasePaintboxRender::Guarded(const std::function<void()>& body, bool clearPicture) {
  QString error;
  try {
    body();
    return true;
  } catch (...) {
    error = CurrentExceptionText();
  }
  if (clearPicture) {
    try {
      ShowBackground();
    } catch (...) {
      // No memory for even a plain fill: the report below still goes out.
    }
  }
  ReportError(error);
  return false;
}

void TBasePaintboxRender::ShowBackground() {
  // What OnRender or OnPaint left half-drawn is not shown.
  EnsureRenderBitmap();
  if (renderBitmap_->Width() != width() || renderBitmap_->Height() != height())
    renderBitmap_->SetSize(width(), height());
  FillBitmapColor(*renderBitmap_, backGroundColor_);
  canvas_.Assign(*renderBitmap_);
  LastX = LastY = kNoOutline;
  lineDrawn_ = false;
  painted_ = true;
  update();
}

void TBasePaintboxRender::ReportError(const QString& message) {
  // A view that cannot be drawn fails on every paint and resize until it
  // changes: one message for the run, not one per event.
  if (errorReported_) return;
  errorReported_ = true;
  // Shown from the event loop, never from inside a paint event.
  QTimer::singleShot(0, this, [this, message] {
    if (OnError)
      OnError(this, message);
    else
      ReportHandlerError(message);
  });
}

void TBasePaintboxRender::paintEvent(QPaintEvent* e) {
  if (!painted_ || canvas_.Width() != width() || canvas_.Height() != height()) {
    // First exposure or a size the owner has not rendered for yet.
    const bool wasUpdating = updatesEnabled();
    setUpdatesEnabled(false);
    Guarded([this] { Paint(); }, true);
    setUpdatesEnabled(wasUpdating);
  }
  QPainter p(this);
  const QImage view = BitmapView(std::as_const(canvas_));
  if (view.isNull()) {
    p.fillRect(e->rect(), ToQColor(backGroundColor_));
    return;
  }
  const QRect r = e->rect() & view.rect();
  p.drawImage(r.topLeft(), view, r);
}

void TBasePaintboxRender::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Guarded(
      [this] {
        if (OnResize) OnResize(this);
        Render();
      },
      true);
}

void TBasePaintboxRender::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  Guarded(
      [this] {
        EnsureRenderBitmap();
        if (renderedHidden_) Render();
      },
      false);
}

QRect TBasePaintboxRender::XorLine(TPoint a, TPoint b, TColor colour) {
  DrawLine(canvas_, a, b, colour, PenMode::Xor);
  return QRect(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)),
               QPoint(std::max(a.X, b.X), std::max(a.Y, b.Y)));
}

QRect TBasePaintboxRender::XorFrame(int x, int y) {
  // The platform's LineTo leaves each segment's end point to the next one,
  // so every pixel of the closed outline is flipped exactly once.
  const TPoint d{DownX, DownY};
  QRect r = XorLine(d, {DownX, y}, clWhite);
  r |= XorLine({DownX, y}, {x, y}, clWhite);
  r |= XorLine({x, y}, {x, DownY}, clWhite);
  r |= XorLine({x, DownY}, d, clWhite);
  return r;
}

void TBasePaintboxRender::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (OnMouseDown)
    Guarded([&] { OnMouseDown(this, e->button(), e->buttons(), e->modifiers(), pos.x(), pos.y()); },
            false);
  DownX = LastX = pos.x();
  DownY = LastY = pos.y();
}

void TBasePaintboxRender::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (OnMouseMove)
    Guarded(
        [&] { OnMouseMove(this, Qt::NoButton, e->buttons(), e->modifiers(), pos.x(), pos.y()); },
        false);
  if (e->modifiers() & Qt::ControlModifier) return;
  const bool canDraw = painted_ && canvas_.HasPixels();
  if (canDraw && drawMode_ == TDrawMode::dmFrame && (e->buttons() & Qt::LeftButton)) {
    QRect dirty;
    if (LastX != kNoOutline || LastY != kNoOutline) dirty = XorFrame(LastX, LastY);
    dirty |= XorFrame(pos.x(), pos.y());
    update(dirty.adjusted(-1, -1, 1, 1));
  } else if (canDraw && drawMode_ == TDrawMode::dmLine && lineStarted_) {
    QRect dirty;
    if (lineDrawn_) dirty = XorLine(lineStart_, lineEnd_, drawColor_);
    lineEnd_ = {pos.x(), pos.y()};
    dirty |= XorLine(lineStart_, lineEnd_, drawColor_);
    lineDrawn_ = true;
    update(dirty.adjusted(-1, -1, 1, 1));
  }
  LastX = pos.x();
  LastY = pos.y();
}

void TBasePaintboxRender::wheelEvent(QWheelEvent* e) {
  if (!OnMouseWheel || e->angleDelta().y() == 0) {
    e->ignore();
    return;
  }
  Guarded([&] { OnMouseWheel(this, e->globalPosition().toPoint(), e->angleDelta().y()); }, false);
  e->accept();
}

void TBasePaintboxRender::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  UpX = pos.x();
  UpY = pos.y();
  const bool canDraw = painted_ && canvas_.HasPixels();
  if (canDraw && pos.x() >= 1 && pos.y() >= 1 && e->button() == Qt::LeftButton &&
      drawMode_ == TDrawMode::dmFrame && (LastX != kNoOutline || LastY != kNoOutline)) {
    update(XorFrame(LastX, LastY).adjusted(-1, -1, 1, 1));
  }
  // dmLine: a click (release within 4 pixels of the press) starts or ends the line.
  if (drawMode_ == TDrawMode::dmLine && std::abs(UpX - DownX) <= 4 && std::abs(UpY - DownY) <= 4) {
    if (!lineStarted_) {
      lineStarted_ = true;
      lineStart_ = lineEnd_ = {UpX, UpY};
    } else {
      if (lineDrawn_ && canDraw)
        update(XorLine(lineStart_, lineEnd_, drawColor_).adjusted(-1, -1, 1, 1));
      lineStarted_ = lineDrawn_ = false;
    }
  }
  if (OnMouseUp)
    Guarded([&] { OnMouseUp(this, e->button(), e->buttons(), e->modifiers(), pos.x(), pos.y()); },
            false);
}

}  // namespace tv::app
