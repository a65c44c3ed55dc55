// The "Active Layer" page: the coloured tabs Image, Mask, Red, Green, Blue,
// the "Preview Mask Result" button and the paint box pbRas1, which shows the
// active layer alone through MainView() and takes the same tools as the main
// canvas.
#include <QAction>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/context/editor_actions.h"
#include "app/frame/active_layer_view.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/settings_panel.h"
#include "app/widgets/tab_control_color.h"
#include "engine/painter.h"

namespace tv::app {

void TRasFrame::BuildActiveLayerPage() {
  tsActLayer = new QWidget;
  auto* col = new QVBoxLayout(tsActLayer);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // The button sits at the right end of the tab row, whatever its width.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  tcActLyr = new TTabControlColor(tsActLayer);
  for (const char* t : {"Image", "Mask", "Red", "Green", "Blue"}) tcActLyr->addTab(Tr(t));
  actions_->AddCheck(
      {"acTransMask", "Preview Mask Result", "Show the active layer with its mask and opacity"},
      [this] { return previewMask_; }, [this] { tbTransMaskClick(); });
  tbTransMask = new QToolButton(tsActLayer);
  tbTransMask->setObjectName(QStringLiteral("tbTransMask"));
  tbTransMask->setDefaultAction(actions_->Get("acTransMask"));
  tbTransMask->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Down must read at a glance: the page's picture changes meaning with it.
  tbTransMask->setStyleSheet(
      QStringLiteral("QToolButton:checked { background-color: palette(highlight); color: "
                     "palette(highlighted-text);"
                     " border: 1px solid palette(dark); border-radius: 2px; padding: 3px 6px; }"));
  row->addWidget(tcActLyr, 1);
  row->addWidget(tbTransMask);
  col->addLayout(row);
  pbRas1 = new TBasePaintboxRender(tsActLayer);
  col->addWidget(pbRas1, 1);
  pgRas->addTab(tsActLayer, Tr("Active Layer"));
  connect(tcActLyr, &QTabBar::currentChanged, this, [this] { tcActLyrChange(); });

  pbRas1->OnRender = [this](TBasePaintboxRender* s, Bitmap& b) { pbRas1Render(s, b); };
  pbRas1->OnPaint = [this](TBasePaintboxRender* s, Bitmap& c) { pbRas1Paint(s, c); };
  pbRas1->OnMouseDown = [this](auto... a) { pbRasMouseDown(a...); };
  pbRas1->OnMouseMove = [this](auto... a) { pbRasMouseMove(a...); };
  pbRas1->OnMouseUp = [this](auto... a) { pbRasMouseUp(a...); };
  pbRas1->OnResize = [this](TBasePaintboxRender* s) { ViewportResized(s); };
}

void TRasFrame::tcActLyrChange() {
  pbRas1->Render();
  // The correction preview shows the new target (image or mask).
  if (!tools_ || !pnlSettings) return;
  if (Bitmap* target = tools_->TargetBitmap(); target && target->HasPixels())
    pnlSettings->RefreshPreview();
}

void TRasFrame::SetPreviewMaskResult(bool down) {
  previewMask_ = down;
  actions_->RefreshStates();
}

void TRasFrame::tbTransMaskClick() {
  SetPreviewMaskResult(!previewMask_);
  if (CurrentPage() != kPageActiveLayer) SetCurrentPage(kPageActiveLayer);
  pbRas1->Render();
  if (onInterfaceRefresh_) onInterfaceRefresh_(this);
}

void TRasFrame::ShowActiveLayerPage() {
  if (CurrentPage() != kPageAllLayers) return;
  SetCurrentPage(kPageActiveLayer);
  tcActLyrChange();
}

void TRasFrame::pbRas1Render(TBasePaintboxRender*, Bitmap& b) {
  painter_->FillColor(b, pbRas1->BackGroundColor());
  if (Locked() || Layers().empty()) return;
  if (display_.WorkCanvasOn) {
    const TRect w = ViewController().CanvasRectToView(
        MainView(), 0, 0, (WorkCanvas().wWidth / 2) * 2, (WorkCanvas().wHeight / 2) * 2);
    painter_->DrawRectangle(b, w, PenMode::Copy, true, display_.CanvasFillColor);
  }
  if (const PRasImage layer = ActiveLayer())
    PaintActiveLayerTab(*painter_, MainView(), *layer, tcActLyr->currentIndex(), previewMask_,
                        font(), b);
  pbRasSmall->PaintNow();
  UpdateStatus();
}

void TRasFrame::pbRas1Paint(TBasePaintboxRender*, Bitmap& canvas) {
  DrawMainOverlays(canvas, false);
}

}  // namespace tv::app
