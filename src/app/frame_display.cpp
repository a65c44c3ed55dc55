// Display settings of the workspace and the commands that change them.
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>

#include "app/bitmap_view.h"
#include "app/paintbox_render.h"
#include "app/ras_frame.h"
#include "app/tab_control_color.h"
#include "app/tr.h"
#include "app/value_input_dialog.h"

namespace tv::app {

// Fill color, work canvas, alpha and display mode go through RenderCurrent, while font color and
// the frame outlines only call PaintNow on the boxes.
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
  // The tool button's check follows onlyInside_, and only pbRas is rendered again.
  tbWorkCanvas->setChecked(v);
  pbRas->Render();
}

void TRasFrame::SetDarkOutside(bool v) {
  // Setting dark-outside, on or off, always clears only-inside and unchecks its button.
  onlyInside_ = false;
  tbWorkCanvas->setChecked(false);
  darkOutside_ = v;
  RenderCurrent();
}

void TRasFrame::SetDisplayMode(int mode) {
  // Any mode other than kDisplayRectangle is stored as kDisplayRealImage, so an unknown value such
  // as 5 becomes real-image mode.
  displayMode_ = mode == kDisplayRectangle ? kDisplayRectangle : kDisplayRealImage;
  UpdateDisplayChecks();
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
  // Bits other than adMask and adAlpha are dropped. With no layers the state is stored but the
  // boxes and views are left alone; otherwise the small view is rendered, then the main view is
  // repainted on the all-layers page, or pbRas1 is rendered when the first active-layer tab is
  // shown.
  actLyrDisplay_ = s & (adMask | adAlpha);
  if (LayerList.empty()) return;
  sbMask->setChecked(actLyrDisplay_ & adMask);
  sbAlpha->setChecked(actLyrDisplay_ & adAlpha);
  pbRasSmall->Render();
  if (pgRas->currentIndex() == kPageAllLayers)
    pbRas->PaintNow();
  else if (tcActLyr->currentIndex() == 0)
    pbRas1->Render();
}

void TRasFrame::WorkCanvasOnOffClick() { SetWorkCanvasOn(!workCanvasOn_); }
void TRasFrame::CanvasFrameOnOffClick() { SetCanvasFrameOn(!canvasFrameOn_); }
void TRasFrame::ActLyrFrameOnOffClick() { SetShowActLyrFrame(!showActLyrFrame_); }
void TRasFrame::AlphaOnOffClick() { SetAlphaOn(!alphaOn_); }

void TRasFrame::ShowOnlyInsideClick() {
  // Either outside mode also switches the work canvas on directly; the setter that follows does
  // the rendering.
  workCanvasOn_ = true;
  SetOnlyInside(!onlyInside_);
}

void TRasFrame::DarkOutsideClick() {
  workCanvasOn_ = true;
  SetDarkOutside(!darkOutside_);
}

void TRasFrame::tbWorkCanvasClick() {
  // Locked is held while the button's check is set; afterwards the all-layers page is shown and
  // rendered.
  Locked = true;
  workCanvasOn_ = true;
  onlyInside_ = !onlyInside_;
  tbWorkCanvas->setChecked(onlyInside_);
  Locked = false;
  pgRas->setCurrentIndex(kPageAllLayers);
  pbRas->Render();
}

void TRasFrame::tbActLyrDisplayClick() {
  pgRas->setCurrentIndex(kPageActiveLayer);
  tcActLyr->setCurrentIndex(0);
  // The pair toggles together: if alpha is on, both bits are cleared; otherwise both are set, so
  // mask alone (adMask) becomes mask plus alpha.
  SetActLyrDisplay((actLyrDisplay_ & adAlpha) ? 0 : (adMask | adAlpha));
}

void TRasFrame::ActLyrAlphaOnOffClick() {
  // Each active-layer toggle first shows the active-layer page on its first tab, then flips one
  // bit.
  pgRas->setCurrentIndex(kPageActiveLayer);
  tcActLyr->setCurrentIndex(0);
  SetActLyrDisplay(actLyrDisplay_ ^ adAlpha);
}

void TRasFrame::ActLyrMaskOnOffClick() {
  pgRas->setCurrentIndex(kPageActiveLayer);
  tcActLyr->setCurrentIndex(0);
  SetActLyrDisplay(actLyrDisplay_ ^ adMask);
}

void TRasFrame::sbMaskAlphaClick() {
  // Both check boxes are read back into the state, and SetActLyrDisplay then sets them again to
  // the same values.
  SetActLyrDisplay(static_cast<uint8_t>((sbMask->isChecked() ? adMask : 0) |
                                        (sbAlpha->isChecked() ? adAlpha : 0)));
}

// Among the setters here, only SetDisplayMode calls this to bring the action check marks in line
// with the fields.
void TRasFrame::UpdateDisplayChecks() {
  acCanvasFrame->setChecked(canvasFrameOn_);
  acWorkCanvas->setChecked(workCanvasOn_);
  acDarkOutside->setChecked(darkOutside_);
  acOnlyInside->setChecked(onlyInside_);
  acActLyrFrame->setChecked(showActLyrFrame_);
  acAlphaOn->setChecked(alphaOn_);
  acActLyrAlpha->setChecked(actLyrDisplay_ & adAlpha);
  acActLyrMask->setChecked(actLyrDisplay_ & adMask);
  acRealImage->setChecked(displayMode_ == kDisplayRealImage);
  acRectangle->setChecked(displayMode_ == kDisplayRectangle);
}

void TRasFrame::InputCanvasSizeClick() {
  TRasValueInputDlg dlg(this);
  dlg.setWindowTitle(Tr("Settings Size"));
  dlg.SetCaption1(Tr("Width"));
  dlg.SetCaption2(Tr("Height"));
  dlg.SetValue1(FWorkCanvas.wWidth);
  dlg.SetValue2(FWorkCanvas.wHeight);
  // The dialog starts with the ratio kept; the size changes only on Accepted, but the view is
  // rendered either way.
  dlg.ckbxRemainRatio->setChecked(true);
  dlg.RatioMode = true;
  if (dlg.exec() == QDialog::Accepted) {
    FWorkCanvas.wWidth = dlg.GetValue1();
    FWorkCanvas.wHeight = dlg.GetValue2();
  }
  RenderCurrent();
}

void TRasFrame::DefineCanvasColorClick() {
  const QColor c = QColorDialog::getColor(ToQColor(canvasFillColor_), this);
  // Cancelling gives an invalid color and changes nothing; only the red, green and blue channels
  // of the chosen color are kept.
  if (c.isValid()) SetCanvasFillColor(RGBColor(c.red(), c.green(), c.blue()));
}

void TRasFrame::DefineFontColorClick() {
  const QColor c = QColorDialog::getColor(ToQColor(canvasFontColor_), this);
  if (c.isValid()) SetCanvasFontColor(RGBColor(c.red(), c.green(), c.blue()));
}

bool TRasFrame::RightPanelVisible() const { return !pnlRasLyr->isHidden(); }

void TRasFrame::SetRightPanelVisible(bool v) {
  // Locked is held while the panel and its button change; the refresh hook, the viewport resize of
  // the current box and the render follow, so the new layout size is used.
  Locked = true;
  pnlRasLyr->setVisible(v);
  tbRightPnlViisble->setChecked(v);
  Locked = false;
  if (OnInterfaceRefresh) OnInterfaceRefresh(this);
  ViewportResized(CurrentBox());
  RenderCurrent();
}

void TRasFrame::RightPanelOnOffClick() { SetRightPanelVisible(!RightPanelVisible()); }

}  // namespace tv::app
