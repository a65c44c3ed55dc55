// Construction and layout of the editor frame, the active layer and keys.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/paintbox_render.h"
#include "app/ras_frame.h"
#include "app/tab_control_color.h"
#include "app/tr.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "engine/service.h"
#include "model/app_info.h"
#include "model/ras_image_manager.h"

namespace tv::app {

namespace {

// Debug mode is on when TOLLVANE_DEBUG is exactly 1, or when /proc/self/status reports a nonzero
// TracerPid, meaning another process is tracing this one. Without a readable /proc, or without
// that line, it is off.
bool DebuggerAttached() {
  if (qEnvironmentVariableIntValue("TOLLVANE_DEBUG") == 1) return true;
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // "TracerPid:" is 10 characters long, so mid(10) leaves only the number and its surrounding
    // whitespace.
    if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toInt() != 0;
  }
  return false;
}

QToolButton* MakeButton(QWidget* parent, const QString& text, const QString& hint, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(hint);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  return b;
}

QAction* MakeCheck(QObject* parent, const QString& text) {
  auto* a = new QAction(text, parent);
  a->setCheckable(true);
  return a;
}

}  // namespace

// The three services are acquired before anything else and released in reverse order in the
// destructor. SetDefaults runs before any widget is built, because BuildRightPanel already reads
// actLyrDisplay_ to set the mask and alpha buttons.
TRasFrame::TRasFrame(QWidget* parent) : QWidget(parent) {
  manager_ = &Service<TRasImageManager>::Acquire();
  painter_ = &Service<TRasPainter>::Acquire();
  processor_ = &Service<TRasProcessor>::Acquire();
  DebugMode = DebuggerAttached();
  ViewController().InitView(MainView);
  ViewController().InitView(NavView);
  SetDefaults();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  BuildToolBar();
  outer->addWidget(ctrbarRas);
  // BuildPages and BuildRightPanel create their widgets with spV as parent, so the splitter must
  // exist before they run.
  spV = new QSplitter(Qt::Horizontal, this);
  spV->setChildrenCollapsible(false);
  BuildPages();
  BuildRightPanel();
  spV->addWidget(pgRas);
  spV->addWidget(pnlRasLyr);
  // Extra width goes to the page area; the right panel keeps its fixed width.
  spV->setStretchFactor(0, 1);
  spV->setStretchFactor(1, 0);
  outer->addWidget(spV, 1);
  BuildStatusBar();
  outer->addWidget(StatusBar1);
  setFocusPolicy(Qt::StrongFocus);
}

// Manager events are unbound first, so nothing reaches the frame while it is torn down.
TRasFrame::~TRasFrame() {
  UnbindManagerEvents();
  // Paint boxes must not call back into a half-destroyed frame.
  for (TBasePaintboxRender* box : {pbRas, pbRas1, pbRasSmall}) {
    box->OnRender = nullptr;
    box->OnPaint = nullptr;
    box->OnMouseDown = box->OnMouseMove = box->OnMouseUp = nullptr;
  }
  // The layer and brush lists go back to the manager while it is still held; the manager is
  // released last, after the other two services.
  manager_->FreeImageList(LayerList);
  manager_->FreeImageList(BrushList);
  Service<TRasProcessor>::Release();
  Service<TRasPainter>::Release();
  Service<TRasImageManager>::Release();
}

void TRasFrame::BuildToolBar() {
  ctrbarRas = new QToolBar(this);
  ctrbarRas->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ctrbarRas->setIconSize(QSize(16, 16));

  acCanvasFrame = MakeCheck(this, Tr("Canvas Frame On/Off"));
  acWorkCanvas = MakeCheck(this, Tr("WorkCanvas On/Off"));
  acOnlyInside = MakeCheck(this, Tr("Show Only Inside WorkCanvas"));
  acDarkOutside = MakeCheck(this, Tr("Dark Outside WorkCanvas"));
  acAlphaOn = MakeCheck(this, Tr("Alpha On/Off"));
  acActLyrFrame = MakeCheck(this, Tr("Active Layer Frame On/Off"));
  acActLyrAlpha = MakeCheck(this, Tr("Alpha On/Off"));
  acActLyrMask = MakeCheck(this, Tr("Mask On/Off"));
  acRealImage = MakeCheck(this, Tr("Real Image"));
  acRectangle = MakeCheck(this, Tr("Rectangle"));
  // Triggering a check action runs the command; the command sets the mark.
  connect(acCanvasFrame, &QAction::triggered, this, [this] { CanvasFrameOnOffClick(); });
  connect(acWorkCanvas, &QAction::triggered, this, [this] { WorkCanvasOnOffClick(); });
  connect(acOnlyInside, &QAction::triggered, this, [this] { ShowOnlyInsideClick(); });
  connect(acDarkOutside, &QAction::triggered, this, [this] { DarkOutsideClick(); });
  connect(acAlphaOn, &QAction::triggered, this, [this] { AlphaOnOffClick(); });
  connect(acActLyrFrame, &QAction::triggered, this, [this] { ActLyrFrameOnOffClick(); });
  connect(acActLyrAlpha, &QAction::triggered, this, [this] { ActLyrAlphaOnOffClick(); });
  connect(acActLyrMask, &QAction::triggered, this, [this] { ActLyrMaskOnOffClick(); });
  connect(acRealImage, &QAction::triggered, this, [this] { SetDisplayMode(kDisplayRealImage); });
  connect(acRectangle, &QAction::triggered, this, [this] { SetDisplayMode(kDisplayRectangle); });

  pmCanvas = new QMenu(this);
  pmCanvas->addActions({acCanvasFrame, acWorkCanvas, acOnlyInside, acDarkOutside});
  pmDisplay = new QMenu(this);
  pmDisplay->addActions({acActLyrFrame, acAlphaOn});
  pmActLyrDisplay = new QMenu(this);
  pmActLyrDisplay->addActions({acActLyrAlpha, acActLyrMask});
  // Because triggering an action does not set its own mark, each menu re-reads the current state
  // just before it opens.
  for (QMenu* m : {pmCanvas, pmDisplay, pmActLyrDisplay})
    connect(m, &QMenu::aboutToShow, this, [this] { UpdateDisplayChecks(); });

  // With MenuButtonPopup, clicking the button itself runs HomeKey, and only its arrow opens
  // pmDisplay.
  tbHome = MakeButton(ctrbarRas, Tr("Home"), Tr("Home Canvas ( Home )"), false);
  tbHome->setMenu(pmDisplay);
  tbHome->setPopupMode(QToolButton::MenuButtonPopup);
  connect(tbHome, &QToolButton::clicked, this, [this] { HomeKey(); });
  ctrbarRas->addWidget(tbHome);
  auto* zin = MakeButton(ctrbarRas, Tr("Zoom In"), Tr("Zoom In ( PgUp )"), false);
  connect(zin, &QToolButton::clicked, this, [this] { ZoomIn(); });
  ctrbarRas->addWidget(zin);
  auto* zout = MakeButton(ctrbarRas, Tr("Zoom Out"), Tr("Zoom Out ( PgDn )"), false);
  connect(zout, &QToolButton::clicked, this, [this] { ZoomOut(); });
  ctrbarRas->addWidget(zout);
  auto* actual = MakeButton(ctrbarRas, Tr("Actual Size"), Tr("Actual Size"), false);
  connect(actual, &QToolButton::clicked, this, [this] { ActualSize(); });
  ctrbarRas->addWidget(actual);
  ctrbarRas->addSeparator();
  tbWorkCanvas = MakeButton(ctrbarRas, Tr("Output Preview"), Tr("Output Preview"), true);
  tbWorkCanvas->setMenu(pmCanvas);
  tbWorkCanvas->setPopupMode(QToolButton::MenuButtonPopup);
  connect(tbWorkCanvas, &QToolButton::clicked, this, [this] { tbWorkCanvasClick(); });
  ctrbarRas->addWidget(tbWorkCanvas);
  tbActLyrDisplay =
      MakeButton(ctrbarRas, Tr("Active Layer Display"), Tr("Active Layer Display"), false);
  tbActLyrDisplay->setMenu(pmActLyrDisplay);
  tbActLyrDisplay->setPopupMode(QToolButton::MenuButtonPopup);
  connect(tbActLyrDisplay, &QToolButton::clicked, this, [this] { tbActLyrDisplayClick(); });
  ctrbarRas->addWidget(tbActLyrDisplay);
  ctrbarRas->addSeparator();
  auto* refresh = MakeButton(ctrbarRas, Tr("Refresh"), Tr("Refresh"), false);
  connect(refresh, &QToolButton::clicked, this, [this] { RefreshClick(); });
  ctrbarRas->addWidget(refresh);
  // The button starts checked, which matches the right panel being shown when the frame is built.
  tbRightPnlViisble = MakeButton(ctrbarRas, Tr("Panel"), Tr("Left Panel On/Off"), true);
  tbRightPnlViisble->setChecked(true);
  connect(tbRightPnlViisble, &QToolButton::clicked, this, [this] { RightPanelOnOffClick(); });
  ctrbarRas->addWidget(tbRightPnlViisble);
}

// Builds two tabs. All Layers holds pbRas with a vertical scroll bar to its right and a horizontal
// one below it. Active Layer holds a channel tab bar (Image, Mask, Red, Green, Blue) above pbRas1.
void TRasFrame::BuildPages() {
  pgRas = new QTabWidget(spV);
  pgRas->setDocumentMode(true);

  tsAllLayers = new QWidget;
  auto* grid = new QGridLayout(tsAllLayers);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  pbRas = new TBasePaintboxRender(tsAllLayers);
  VScrollBar1 = new QScrollBar(Qt::Vertical, tsAllLayers);
  HScrollBar1 = new QScrollBar(Qt::Horizontal, tsAllLayers);
  // Both bars share the range 0..50 with a page step of 5, and any change in either one moves the
  // view through ScrollBarsToView.
  for (QScrollBar* bar : {VScrollBar1, HScrollBar1}) {
    bar->setRange(0, 50);
    bar->setPageStep(5);
    connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollBarsToView(); });
  }
  grid->addWidget(pbRas, 0, 0);
  grid->addWidget(VScrollBar1, 0, 1);
  grid->addWidget(HScrollBar1, 1, 0);
  pgRas->addTab(tsAllLayers, Tr("All Layers"));

  tsActLayer = new QWidget;
  auto* col = new QVBoxLayout(tsActLayer);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  tcActLyr = new TTabControlColor(tsActLayer);
  for (const char* t : {"Image", "Mask", "Red", "Green", "Blue"}) tcActLyr->addTab(Tr(t));
  pbRas1 = new TBasePaintboxRender(tsActLayer);
  col->addWidget(tcActLyr);
  col->addWidget(pbRas1, 1);
  pgRas->addTab(tsActLayer, Tr("Active Layer"));
  // Switching the channel tab re-renders only the active layer view.
  connect(tcActLyr, &QTabBar::currentChanged, this, [this] { pbRas1->Render(); });

  // pbRas and pbRas1 have separate render and paint handlers but share the same mouse handlers;
  // the sender is passed on, so the handlers can tell the two views apart.
  pbRas->OnRender = [this](TBasePaintboxRender* s, Bitmap& b) { pbRasRender(s, b); };
  pbRas->OnPaint = [this](TBasePaintboxRender* s, Bitmap& c) { pbRasPaint(s, c); };
  pbRas->OnMouseDown = [this](auto... a) { pbRasMouseDown(a...); };
  pbRas->OnMouseMove = [this](auto... a) { pbRasMouseMove(a...); };
  pbRas->OnMouseUp = [this](auto... a) { pbRasMouseUp(a...); };
  pbRas1->OnRender = [this](TBasePaintboxRender* s, Bitmap& b) { pbRas1Render(s, b); };
  pbRas1->OnPaint = [this](TBasePaintboxRender* s, Bitmap& c) { pbRas1Paint(s, c); };
  pbRas1->OnMouseDown = [this](auto... a) { pbRasMouseDown(a...); };
  pbRas1->OnMouseMove = [this](auto... a) { pbRasMouseMove(a...); };
  pbRas1->OnMouseUp = [this](auto... a) { pbRasMouseUp(a...); };
  for (TBasePaintboxRender* box : {pbRas, pbRas1}) {
    // The wheel handler gets the global position, which lets every view, the small one included,
    // zoom through the same FrameWheel.
    box->OnMouseWheel = [this](TBasePaintboxRender*, const QPoint& g, int delta) {
      FrameWheel(g, delta);
    };
  }
  pbRas->OnResize = [this](TBasePaintboxRender* s) { ViewportResized(s); };
  pbRas1->OnResize = [this](TBasePaintboxRender* s) { ViewportResized(s); };
  connect(pgRas, &QTabWidget::currentChanged, this, [this] { PageChange(); });
}

void TRasFrame::BuildRightPanel() {
  pnlRasLyr = new QWidget(spV);
  pnlRasLyr->setFixedWidth(240);
  auto* col = new QVBoxLayout(pnlRasLyr);
  col->setContentsMargins(4, 4, 4, 4);
  col->setSpacing(4);

  auto* alphaRow = new QHBoxLayout;
  auto* lbl = new QLabel(Tr("Opacity"), pnlRasLyr);
  tkbarAlpha = new QSlider(Qt::Horizontal, pnlRasLyr);
  tkbarAlpha->setRange(0, 255);
  tkbarAlpha->setValue(255);
  edAlpha = new QLineEdit(QStringLiteral("255"), pnlRasLyr);
  edAlpha->setReadOnly(true);
  // The read-only box mirrors the slider. It is wide enough for four digits plus 12 pixels for its
  // frame.
  edAlpha->setFixedWidth(edAlpha->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
  alphaRow->addWidget(lbl);
  alphaRow->addWidget(tkbarAlpha, 1);
  alphaRow->addWidget(edAlpha);
  col->addLayout(alphaRow);
  // valueChanged fires on every step of a drag and updates only the layer and the small view; the
  // full render waits until the slider is released.
  connect(tkbarAlpha, &QSlider::valueChanged, this, [this](int v) { tkbarAlphaChange(v); });
  connect(tkbarAlpha, &QSlider::sliderReleased, this, [this] { RenderCurrent(); });

  auto* buttons = new QGridLayout;
  buttons->setSpacing(4);
  sbMask = MakeButton(pnlRasLyr, Tr("Mask On/Off"), Tr("Mask On/Off"), true);
  sbAlpha = MakeButton(pnlRasLyr, Tr("Alpha On/Off"), Tr("Alpha On/Off"), true);
  sbAutoZoomSmall = MakeButton(pnlRasLyr, Tr("Auto Zoom On/Off"), Tr("Auto Zoom On/Off"), true);
  sbAutoZoomSmall->setChecked(true);
  // actLyrDisplay_ is a set of flags; the mask and alpha buttons start from its adMask and adAlpha
  // bits.
  sbMask->setChecked(actLyrDisplay_ & adMask);
  sbAlpha->setChecked(actLyrDisplay_ & adAlpha);
  for (QToolButton* b : {sbMask, sbAlpha, sbAutoZoomSmall}) {
    b->setAutoRaise(false);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  buttons->addWidget(sbMask, 0, 0);
  buttons->addWidget(sbAlpha, 0, 1);
  buttons->addWidget(sbAutoZoomSmall, 1, 0, 1, 2);
  col->addLayout(buttons);
  connect(sbMask, &QToolButton::clicked, this, [this] { sbMaskAlphaClick(); });
  connect(sbAlpha, &QToolButton::clicked, this, [this] { sbMaskAlphaClick(); });
  // Auto zoom keeps no state here; toggling the button only re-renders the small view, which reads
  // the button when it renders.
  connect(sbAutoZoomSmall, &QToolButton::clicked, this, [this] { pbRasSmall->Render(); });

  // The small view has move and up handlers but no mouse-down handler.
  pbRasSmall = new TBasePaintboxRender(pnlRasLyr);
  pbRasSmall->setFixedHeight(180);
  col->addWidget(pbRasSmall);
  pbRasSmall->OnRender = [this](TBasePaintboxRender* s, Bitmap& b) { pbRasSmallRender(s, b); };
  pbRasSmall->OnPaint = [this](TBasePaintboxRender* s, Bitmap& c) { pbRasSmallPaint(s, c); };
  pbRasSmall->OnMouseWheel = [this](TBasePaintboxRender*, const QPoint& g, int delta) {
    FrameWheel(g, delta);
  };
  pbRasSmall->OnMouseMove = [this](auto... a) { pbRasSmallMouseMove(a...); };
  pbRasSmall->OnMouseUp = [this](auto... a) { pbRasSmallMouseUp(a...); };

  // The layer list panel takes the remaining height. KeyNavAllowed checks whether the focus is
  // inside it.
  pnlLayerList = new QWidget(pnlRasLyr);
  auto* listCol = new QVBoxLayout(pnlLayerList);
  listCol->setContentsMargins(0, 0, 0, 0);
  col->addWidget(pnlLayerList, 1);
}

// Sets up five status panels, whose widths are derived from sample texts in the current font.
void TRasFrame::BuildStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  // The panels' widths, widened where this font needs more room for the texts.
  const QFontMetrics fm(StatusBar1->font());
  const char* samples[5] = {"PbRas(0000,0000)", "(-00000,-00000) RGB(255,255,255) CMYK(255,255,255,255) D255",
                            "Shift+Left:ForeColr/+  Ctrl+Left:BackColor/-", "L000:(R255,G255,B255)",
                            "Zoom: 100.00  (00000,00000),000 PF:24bit  0000.0 / 0000.0 MB"};
  const int widths[5] = {200, 300, 200, 200, 200};
  for (int i = 0; i < 5; ++i) {
    StatusPanels[i] = new QLabel(StatusBar1);
    StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    StatusPanels[i]->setFrameShadow(QFrame::Sunken);
    // Each width is the larger of its default and the sample's width plus 12: a sample measuring
    // 250 pixels against a default of 200 gives 262.
    const int w = std::max(widths[i], fm.horizontalAdvance(QString::fromLatin1(samples[i])) + 12);
    // The first panel may shrink to 120 pixels and never grows beyond w. The third needs only 160
    // pixels. The others never shrink below w.
    if (i == 0) {
      StatusPanels[i]->setMinimumWidth(120);
      StatusPanels[i]->setMaximumWidth(w);
    } else {
      StatusPanels[i]->setMinimumWidth(i == 2 ? 160 : w);
    }
    // Only the last panel stretches, taking any width the others leave.
    StatusBar1->addWidget(StatusPanels[i], i == 4 ? 1 : 0);
  }
}

// Returns nullptr when ActiveIndex is out of range, an empty list or an index of -1 included.
// Otherwise it returns the element's pointer, while the list keeps ownership.
PRasImage TRasFrame::ActiveLayer() const {
  if (ActiveIndex < 0 || ActiveIndex >= static_cast<int>(LayerList.size())) return nullptr;
  return LayerList[static_cast<size_t>(ActiveIndex)].get();
}

// An out-of-range index is ignored and leaves ActiveIndex and the views unchanged.
void TRasFrame::SetActiveLayer(int index) {
  if (LayerList.empty() || index < 0 || index >= static_cast<int>(LayerList.size())) return;
  ActiveIndex = index;
  TRasImage& layer = *LayerList[static_cast<size_t>(index)];
  // Locked makes tkbarAlphaChange return early, so showing the layer's alpha on the slider neither
  // writes it back nor switches alpha display on. The old value is restored rather than cleared,
  // so an outer lock survives.
  const bool saved = Locked;
  Locked = true;
  tkbarAlpha->setValue(layer.Alpha);
  edAlpha->setText(QString::number(layer.Alpha));
  Locked = saved;
  pbRasSmall->Render();
  // On the All Layers page, only the active-layer frame mark is set and the view repainted; on the
  // other page, the active layer view is rendered again.
  if (pgRas->currentIndex() == kPageAllLayers) {
    showActLyrFrame_ = true;
    pbRas->PaintNow();
  } else {
    pbRas1->Render();
  }
  // The Image tab takes the layer's average colour.
  tcActLyr->SetTabColor(0, PixelToColor(layer.AverageColor));
}

// Does nothing without an active layer or while Locked. Otherwise, any user move of the slider
// turns alpha display on, through the flag, the button and SetAlphaOn.
void TRasFrame::tkbarAlphaChange(int position) {
  PRasImage layer = ActiveLayer();
  if (!layer || Locked) return;
  actLyrDisplay_ |= adAlpha;
  sbAlpha->setChecked(true);
  edAlpha->setText(QString::number(position));
  // The clamp keeps the narrowing cast in range: a position of 300 would become 255 rather than
  // wrapping to 44.
  layer->Alpha = static_cast<uint8_t>(std::clamp(position, 0, 255));
  SetAlphaOn(true);
  pbRasSmall->Render();
}

// The work canvas takes the size of the bounds of all layers. abs keeps the size positive for a
// reversed rectangle: Left 10, Right 110, Top 20, Bottom 70 gives 100 by 50.
void TRasFrame::FitCanvasToLayers() {
  TRect r;
  if (manager_->GetImagesBounds(&LayerList, r)) {
    FWorkCanvas = {std::abs(r.Right - r.Left), std::abs(r.Bottom - r.Top)};
    AllRect = r;
  } else {
    // When no bounds are found, the canvas size becomes 0 by 0 and AllRect keeps its previous
    // value.
    FWorkCanvas = {0, 0};
  }
}

// With no layers, neither the selection nor the status bar is touched.
void TRasFrame::FrameEnter() {
  if (LayerList.empty()) return;
  SetActiveLayer(0);
  UpdateStatus();
}

// Keys go to the frame unless the focus is in the alpha box or anywhere inside the layer list, so
// those widgets keep their own arrow and page keys. With no focus widget, navigation is allowed.
bool TRasFrame::KeyNavAllowed() const {
  QWidget* f = QApplication::focusWidget();
  return !(f && (f == edAlpha || pnlLayerList->isAncestorOf(f)));
}

// Returns true when the key was consumed. Ctrl+W and Home act regardless of focus; the zoom and
// pan keys return false when navigation is not allowed, so the focused widget handles them
// instead.
bool TRasFrame::FrameKeyDown(int key, Qt::KeyboardModifiers mods) {
  const bool nav = KeyNavAllowed();
  // Only the Control bit is tested, so Ctrl+Shift+W toggles the mode as well.
  if (key == Qt::Key_W && (mods & Qt::ControlModifier)) {
    SetDisplayMode(displayMode_ == kDisplayRealImage ? kDisplayRectangle : kDisplayRealImage);
    return true;
  }
  switch (key) {
    case Qt::Key_Home:
      HomeKey();
      return true;
    case Qt::Key_PageUp:
      if (!nav) return false;
      ZoomIn();
      return true;
    case Qt::Key_PageDown:
      if (!nav) return false;
      ZoomOut();
      return true;
    case Qt::Key_Left:
      if (!nav) return false;
      PanLeft();
      return true;
    case Qt::Key_Right:
      if (!nav) return false;
      PanRight();
      return true;
    case Qt::Key_Up:
      if (!nav) return false;
      PanUp();
      return true;
    case Qt::Key_Down:
      if (!nav) return false;
      PanDown();
      return true;
    default:
      return false;
  }
}

// The right panel's width is set back to 240 pixels after every resize of the frame.
void TRasFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  pnlRasLyr->setFixedWidth(240);
}

}  // namespace tv::app
