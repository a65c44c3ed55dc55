// Display settings of the workspace and the commands that change them.
#include <QTabWidget>

#include "app/dialogs/editor_dialogs.h"
#include "app/frame/editor_actions.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/tab_control_color.h"
#include "model/document/image_limits.h"

namespace tv::app {

void TRasFrame::SetCanvasFillColor(TColor c) {
  canvasFillColor_ = c;
  RenderCurrent();
}

void TRasFrame::SetCanvasFontColor(TColor c) {
  canvasFontColor_ = c;
  pbRas->PaintNow();
}

void TRasFrame::SetWorkCanvasOn(bool v) {
  workCanvasOn_ = v;
  RenderCurrent();
}

void TRasFrame::SetCanvasFrameOn(bool v) {
  canvasFrameOn_ = v;
  pbRas->PaintNow();
  pbRas1->PaintNow();
}

void TRasFrame::SetOnlyInside(bool v) {
  onlyInside_ = v;
  pbRas->Render();
}

void TRasFrame::SetDarkOutside(bool v) {
  onlyInside_ = false;
  darkOutside_ = v;
  RenderCurrent();
}

void TRasFrame::SetDisplayMode(int mode) {
  displayMode_ = mode == kDisplayRectangle ? kDisplayRectangle : kDisplayRealImage;
  RenderCurrent();
}

void TRasFrame::SetAlphaOn(bool v) {
  alphaOn_ = v;
  RenderCurrent();
}

void TRasFrame::SetShowActLyrFrame(bool v) {
  showActLyrFrame_ = v;
  pbRas->PaintNow();
}

void TRasFrame::SetActLyrDisplay(uint8_t s) {
  actLyrDisplay_ = s & (adMask | adAlpha);
  if (LayerList.empty()) return;
  pbRasSmall->Render();
  if (CurrentPage() == kPageAllLayers)
    pbRas->PaintNow();
  else if (tcActLyr->currentIndex() == 0)
    pbRas1->Render();
}

void TRasFrame::WorkCanvasOnOffClick() { SetWorkCanvasOn(!workCanvasOn_); }
void TRasFrame::CanvasFrameOnOffClick() { SetCanvasFrameOn(!canvasFrameOn_); }
void TRasFrame::ActLyrFrameOnOffClick() { SetShowActLyrFrame(!showActLyrFrame_); }
void TRasFrame::AlphaOnOffClick() { SetAlphaOn(!alphaOn_); }

void TRasFrame::ShowOnlyInsideClick() {
  workCanvasOn_ = true;
  SetOnlyInside(!onlyInside_);
}

void TRasFrame::DarkOutsideClick() {
  workCanvasOn_ = true;
  SetDarkOutside(!darkOutside_);
}

void TRasFrame::tbWorkCanvasClick() {
  Locked = true;
  workCanvasOn_ = true;
  onlyInside_ = !onlyInside_;
  Locked = false;
  SetCurrentPage(kPageAllLayers);
  pbRas->Render();
}

void TRasFrame::tbActLyrDisplayClick() {
  SetCurrentPage(kPageActiveLayer);
  tcActLyr->setCurrentIndex(0);
  SetActLyrDisplay((actLyrDisplay_ & adAlpha) ? 0 : (adMask | adAlpha));
}

void TRasFrame::ActLyrAlphaOnOffClick() {
  SetCurrentPage(kPageActiveLayer);
  tcActLyr->setCurrentIndex(0);
  SetActLyrDisplay(actLyrDisplay_ ^ adAlpha);
}

void TRasFrame::ActLyrMaskOnOffClick() {
  SetCurrentPage(kPageActiveLayer);
  tcActLyr->setCurrentIndex(0);
  SetActLyrDisplay(actLyrDisplay_ ^ adMask);
}

void TRasFrame::SetAutoZoomSmall(bool v) {
  autoZoomSmall_ = v;
  pbRasSmall->Render();
}

void TRasFrame::InputCanvasSizeClick() {
  TwoValueRequest r;
  r.Title = Tr("Settings Size");
  r.Caption1 = Tr("Width");
  r.Caption2 = Tr("Height");
  r.Value1 = FWorkCanvas.wWidth;
  r.Value2 = FWorkCanvas.wHeight;
  r.RatioMode = true;
  const auto v = Dialogs().InputTwoValues(r);
  if (v) {
    // The work canvas becomes the exported picture: it obeys the limits of
    // every picture (at least 1 x 1, at most 16383 wide, the pixel budget).
    std::string reason;
    if (v->first < 1 || v->second < 1)
      reason = "width and height must be at least 1 pixel";
    else
      reason = CheckImageSize(v->first, v->second);
    if (!reason.empty()) {
      Dialogs().ShowError(r.Title, TrFormat("The canvas size %1 x %2 is not possible: %3.",
                                            v->first, v->second, reason));
      return;
    }
    FWorkCanvas.wWidth = v->first;
    FWorkCanvas.wHeight = v->second;
  }
  // A size the view cannot map (an overflow while rendering) ends the
  // command; the guard puts the old size back.
  RenderCurrent();
}

void TRasFrame::DefineCanvasColorClick() {
  if (const auto c = Dialogs().PickColor(Tr("Define Canvas Color"), canvasFillColor_))
    SetCanvasFillColor(*c);
}

void TRasFrame::DefineFontColorClick() {
  if (const auto c = Dialogs().PickColor(Tr("Define Font Color"), canvasFontColor_))
    SetCanvasFontColor(*c);
}

bool TRasFrame::RightPanelVisible() const { return !pnlRasLyr->isHidden(); }

void TRasFrame::SetRightPanelVisible(bool v) {
  Locked = true;
  pnlRasLyr->setVisible(v);
  Locked = false;
  if (OnInterfaceRefresh) OnInterfaceRefresh(this);
  ViewportResized(CurrentBox());
  RenderCurrent();
}

void TRasFrame::RightPanelOnOffClick() { SetRightPanelVisible(!RightPanelVisible()); }

}  // namespace tv::app
