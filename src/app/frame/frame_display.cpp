// Display settings of the workspace and the commands that change them.
#include <QTabWidget>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/tab_control_color.h"
#include "model/io/image_limits.h"

namespace tv::app {

void TRasFrame::SetCanvasFillColor(TColor c) {
  display_.CanvasFillColor = c;
  RenderCurrent();
}

// Only pbRas is repainted here; unlike the fill color, this change does not call RenderCurrent.
void TRasFrame::SetCanvasFontColor(TColor c) {
  display_.CanvasFontColor = c;
  pbRas->PaintNow();
}

void TRasFrame::SetWorkCanvasOn(bool v) {
  display_.WorkCanvasOn = v;
  RenderCurrent();
}

// Both pbRas and pbRas1 are repainted, so the canvas frame setting shows on both boxes.
void TRasFrame::SetCanvasFrameOn(bool v) {
  display_.CanvasFrameOn = v;
  pbRas->PaintNow();
  pbRas1->PaintNow();
}

void TRasFrame::SetOnlyInside(bool v) {
  display_.OnlyInside = v;
  pbRas->Render();
}

void TRasFrame::SetDarkOutside(bool v) {
  // Dark Outside clears OnlyInside, so this path never leaves both set; SetOnlyInside does not
  // clear DarkOutside in turn.
  display_.OnlyInside = false;
  display_.DarkOutside = v;
  RenderCurrent();
}

void TRasFrame::SetDisplayMode(int mode) {
  // Any mode other than kDisplayRectangle becomes kDisplayRealImage, so an unknown value such as 7
  // shows the real image.
  display_.DisplayMode = mode == kDisplayRectangle ? kDisplayRectangle : kDisplayRealImage;
  RenderCurrent();
}

void TRasFrame::SetAlphaOn(bool v) {
  display_.AlphaOn = v;
  // Action states are refreshed before the render so that commands depending on AlphaOn follow the
  // new value.
  actions_->RefreshStates();
  RenderCurrent();
}

void TRasFrame::SetShowActLyrFrame(bool v) {
  display_.ShowActLyrFrame = v;
  pbRas->PaintNow();
}

void TRasFrame::SetActLyrDisplay(uint8_t s) {
  // Only the adMask and adAlpha bits are kept; any other bit passed in is dropped.
  display_.ActLyrDisplay = s & (adMask | adAlpha);
  actions_->RefreshStates();
  // With no layers, the value and the action states are still updated, but nothing is rendered.
  if (Layers().empty()) return;
  pbRasSmall->Render();
  // pbRasSmall is always rendered; pbRas is repainted only on the All Layers page, and pbRas1 is
  // rendered only while the active-layer tab at index 0 is showing.
  if (CurrentPage() == kPageAllLayers)
    pbRas->PaintNow();
  else if (tcActLyr->currentIndex() == 0)
    pbRas1->Render();
}

void TRasFrame::WorkCanvasOnOffClick() { SetWorkCanvasOn(!display_.WorkCanvasOn); }
void TRasFrame::CanvasFrameOnOffClick() { SetCanvasFrameOn(!display_.CanvasFrameOn); }
void TRasFrame::ActLyrFrameOnOffClick() { SetShowActLyrFrame(!display_.ShowActLyrFrame); }
void TRasFrame::AlphaOnOffClick() { SetAlphaOn(!display_.AlphaOn); }

void TRasFrame::ShowOnlyInsideClick() {
  // The work canvas is switched on first, so toggling OnlyInside always has a canvas to act on.
  display_.WorkCanvasOn = true;
  SetOnlyInside(!display_.OnlyInside);
}

void TRasFrame::DarkOutsideClick() {
  display_.WorkCanvasOn = true;
  SetDarkOutside(!display_.DarkOutside);
}

void TRasFrame::tbWorkCanvasClick() {
  SetLocked(true);
  display_.WorkCanvasOn = true;
  // OnlyInside is toggled directly between SetLocked calls rather than through SetOnlyInside; the
  // render comes after the page switch.
  display_.OnlyInside = !display_.OnlyInside;
  SetLocked(false);
  SetCurrentPage(kPageAllLayers);
  pbRas->Render();
}

void TRasFrame::tbActLyrDisplayClick() {
  SetCurrentPage(kPageActiveLayer);
  tcActLyr->setCurrentIndex(0);
  // If the alpha bit is set, everything is cleared; otherwise mask and alpha are both set. For
  // example, adMask alone becomes adMask|adAlpha, and adAlpha becomes 0.
  SetActLyrDisplay((display_.ActLyrDisplay & adAlpha) ? 0 : (adMask | adAlpha));
}

void TRasFrame::ActLyrAlphaOnOffClick() {
  SetCurrentPage(kPageActiveLayer);
  tcActLyr->setCurrentIndex(0);
  // XOR flips only the alpha bit and leaves the mask bit as it was.
  SetActLyrDisplay(display_.ActLyrDisplay ^ adAlpha);
}

void TRasFrame::ActLyrMaskOnOffClick() {
  SetCurrentPage(kPageActiveLayer);
  tcActLyr->setCurrentIndex(0);
  SetActLyrDisplay(display_.ActLyrDisplay ^ adMask);
}

void TRasFrame::SetAutoZoomSmall(bool v) {
  display_.AutoZoomSmall = v;
  pbRasSmall->Render();
}

void TRasFrame::InputCanvasSizeClick() {
  TwoValueRequest r;
  r.Title = Tr("Settings Size");
  r.Caption1 = Tr("Width");
  r.Caption2 = Tr("Height");
  r.Value1 = WorkCanvas().wWidth;
  r.Value2 = WorkCanvas().wHeight;
  r.RatioMode = true;
  const auto v = Dialogs().InputTwoValues(r);
  if (v) {
    // The work canvas becomes the exported picture: it obeys the limits of
    // every picture (at least 1 x 1, at most 16383 wide, the pixel budget).
    std::string reason;
    // A zero or negative side is refused before CheckImageSize runs, so 0 x 500 gives the "at
    // least 1 pixel" reason.
    if (v->first < 1 || v->second < 1)
      reason = "width and height must be at least 1 pixel";
    else
      reason = CheckImageSize(v->first, v->second);
    if (!reason.empty()) {
      Dialogs().ShowError(r.Title, TrFormat("The canvas size %1 x %2 is not possible: %3.",
                                            v->first, v->second, reason));
      return;
    }
    // The size is applied only after both checks pass; a cancelled dialog skips straight to
    // RenderCurrent.
    SetWorkCanvas({v->first, v->second});
  }
  // A size the view cannot map (an overflow while rendering) ends the
  // command; the guard puts the old size back.
  RenderCurrent();
}

void TRasFrame::DefineCanvasColorClick() {
  // When PickColor returns no color, the fill color stays unchanged.
  if (const auto c = Dialogs().PickColor(Tr("Define Canvas Color"), display_.CanvasFillColor))
    SetCanvasFillColor(*c);
}

void TRasFrame::DefineFontColorClick() {
  if (const auto c = Dialogs().PickColor(Tr("Define Font Color"), display_.CanvasFontColor))
    SetCanvasFontColor(*c);
}

bool TRasFrame::RightPanelVisible() const { return !pnlRasLyr->isHidden(); }

void TRasFrame::SetRightPanelVisible(bool v) {
  SetLocked(true);
  pnlRasLyr->setVisible(v);
  SetLocked(false);
  if (onInterfaceRefresh_) onInterfaceRefresh_(this);
  // The panel's visibility changes the space left for the view, so the viewport is resized before
  // rendering.
  ViewportResized(CurrentBox());
  RenderCurrent();
}

void TRasFrame::RightPanelOnOffClick() { SetRightPanelVisible(!RightPanelVisible()); }

}  // namespace tv::app
