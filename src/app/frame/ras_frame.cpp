// Construction and layout of the editor frame, and the active layer.
#include "app/frame/ras_frame.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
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
#include <algorithm>

#include "app/context/editor_actions.h"
#include "app/context/standard_keys.h"
#include "app/dialogs/qt_editor_dialogs.h"
#include "app/frame/frame_brushes.h"
#include "app/frame/frame_edit.h"
#include "app/frame/frame_layers.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_actions.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/settings_panel.h"
#include "app/widgets/tab_control_color.h"
#include "engine/diagnostics.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"

namespace tv::app {

// Each builder below reads members made by an earlier one. BuildActions comes before BuildToolBar
// and BuildRightPanel, which fetch actions by id. spV exists before BuildPages and
// BuildRightPanel, which parent pgRas and pnlRasLyr to it. The right panel exists before the
// settings panel is inserted at the layer list's place. Every named widget exists before the
// naming loop runs.
TRasFrame::TRasFrame(const FrameServices& services, QWidget* parent) : QWidget(parent) {
  manager_ = &services.Manager;
  painter_ = &services.Painter;
  processor_ = &services.Processor;
  qtDialogs_ = std::make_unique<QtEditorDialogs>(this);
  dialogs_ = qtDialogs_.get();
  // Debug mode starts in whatever state DebuggerAttached reports, and is set before any widget is
  // built.
  SetDebugMode(DebuggerAttached());
  ViewController().InitView(MainView());
  ViewController().InitView(NavView());
  SetDefaults();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // Actions come first: the tool bar, the panel buttons and the command objects all look them up
  // by id through actions_->Get.
  BuildActions();
  // Both command objects hold the frame; FreeModeChosen reaches edit_, so edit_ must exist before
  // the tools can call back.
  brushes_ = new TBrushCommands(*this);
  edit_ = new TEditCommands(*this);
  BuildToolBar();
  outer->addWidget(ctrbarRas);
  spV = new QSplitter(Qt::Horizontal, this);
  spV->setChildrenCollapsible(false);
  BuildPages();
  BuildRightPanel();
  spV->addWidget(pgRas);
  spV->addWidget(pnlRasLyr);
  // Extra width goes to the pages; the right panel keeps its width when the window resizes.
  spV->setStretchFactor(0, 1);
  spV->setStretchFactor(1, 0);
  // At this point the splitter has not been laid out, so its sizes sum to 0 and SetRightPanelWidth
  // falls back to a total of width + 800. For 240 that gives {800, 240}.
  SetRightPanelWidth(kRightPanelWidth);
  connect(spV, &QSplitter::splitterMoved, this, [this] {
    // A panel of size 0 (hidden or collapsed) leaves panelWidth_ at its last shown width, so
    // showing the panel again restores that width.
    if (spV->sizes().value(1) > 0) panelWidth_ = spV->sizes().value(1);
  });
  // ---- tools: the mode commands, the tools tool bar, the settings panel
  tools_ = std::make_unique<TToolController>(static_cast<EditorContext&>(*this),
                                             static_cast<ToolHost&>(*this));
  pnlSettings = new TSettingsPanel(*this, *tools_, pnlRasLyr);
  // Inserting at the layer list's index puts the settings panel directly above the list and pushes
  // the list down.
  static_cast<QVBoxLayout*>(pnlRasLyr->layout())
      ->insertWidget(pnlRasLyr->layout()->indexOf(pnlLayerList), pnlSettings);
  tools_->OnShowSettings = [this](int kind) { pnlSettings->ShowSettings(kind); };
  // The tool actions are registered only now, because they need pnlSettings, which is built just
  // above.
  RegisterToolActions(*actions_, *tools_, pnlSettings);
  // The draw menu is built first and handed to the tools tool bar, which shows it.
  tlbarTools = BuildToolsToolBar(this, *actions_, *tools_, BuildDrawMenu(this, *actions_, *tools_));
  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  middle->addWidget(tlbarTools);
  // Only the splitter stretches; the tools tool bar on the left keeps its own width.
  middle->addWidget(spV, 1);
  outer->addLayout(middle, 1);
  // ---- end tools
  BuildStatusBar();
  outer->addWidget(StatusBar1);
  // The layer panel goes into pnlLayerList, so it must be built after BuildRightPanel.
  BuildLayerPanel();
  BuildFileCommands();
  // The frame accepts focus by both tab and click, so the frame's view keys reach it.
  setFocusPolicy(Qt::StrongFocus);
  // The component names, which the language files key on.
  const std::pair<QObject*, const char*> names[] = {{pgRas, "pgRas"},
                                                    {tsAllLayers, "tsAllLayers"},
                                                    {tsActLayer, "tsActLayer"},
                                                    {pbRas, "pbRas"},
                                                    {pbRas1, "pbRas1"},
                                                    {pbRasSmall, "pbRasSmall"},
                                                    {VScrollBar1, "VScrollBar1"},
                                                    {HScrollBar1, "HScrollBar1"},
                                                    {tcActLyr, "tcActLyr"},
                                                    {spV, "spV"},
                                                    {tkbarAlpha, "tkbarAlpha"},
                                                    {edAlpha, "edAlpha"},
                                                    {StatusBar1, "StatusBar1"},
                                                    {pmCanvas, "pmCanvas"},
                                                    {pmDisplay, "pmDisplay"},
                                                    {pmActLyrDisplay, "pmActLyrDisplay"}};
  // Each object's name is the member's own name. These run after every widget in the list has been
  // created.
  for (const auto& [object, name] : names) object->setObjectName(QString::fromLatin1(name));
  // Every document notice is routed to DocumentChanged. The id is kept so the destructor can
  // unsubscribe.
  docListener_ = project_.Subscribe([this](const Project::Notice& n) { DocumentChanged(n); });
  // The standard keys are added only once every action, the tool actions included, is registered.
  // RefreshStates then matches the enabled and checked states to the starting document.
  AddStandardKeys(*actions_);
  actions_->RefreshStates();
}

// tools_ is still null while the constructor runs before the controller is created; in that window
// the frame reports Free Mode.
int TRasFrame::ToolMode() const { return tools_ ? tools_->Mode() : kFreeMode; }

void TRasFrame::BrushRecoloured() {
  // pnlSettings is null until the constructor creates it, so a call before that does nothing.
  if (pnlSettings) pnlSettings->RefreshPreview();
}

void TRasFrame::FreeModeChosen() { edit_->LeaveDebugMode(); }

TRasFrame::~TRasFrame() {
  // The manager's events are unbound first, so no progress callback reaches the frame during the
  // teardown below.
  UnbindManagerEvents();
  // Paint boxes must not call back into a half-destroyed frame.
  for (TBasePaintboxRender* box : {pbRas, pbRas1, pbRasSmall}) {
    // Every one of these handlers captures this, so each is cleared rather than left pointing into
    // the frame.
    box->OnRender = nullptr;
    box->OnPaint = nullptr;
    box->OnMouseDown = box->OnMouseMove = box->OnMouseUp = nullptr;
    box->OnResize = nullptr;
    box->OnMouseWheel = nullptr;
  }
  // Unsubscribing before the image lists are freed keeps DocumentChanged from running for the rest
  // of the teardown.
  project_.Unsubscribe(docListener_);
  manager_->FreeImageList(project_.Layers());
  manager_->FreeImageList(BrushList());
}

void TRasFrame::SetDialogs(EditorDialogs* dialogs) {
  // The same pointer is handed to the actions, so commands and the frame always ask through one
  // dialogs object.
  dialogs_ = dialogs ? dialogs : qtDialogs_.get();
  actions_->SetDialogs(dialogs_);
}

void TRasFrame::DocumentChanged(const Project::Notice& n) {
  using Change = Project::Change;
  switch (n.Kind) {
    case Change::Layers:
      // Layers are announced this way also after their pixels were edited
      // in place: no reduced copy can be trusted.
      screenLevels_.DropAll();
      manager_->GetImagesBounds(&project_.Layers(), view_.ScrollRect);
      RefreshLayersPanel(*this);
      RenderCurrent();
      pbRasSmall->Render();
      ShowActiveLayer();
      break;
    case Change::LayerPixels:
      if (const PRasImage layer = project_.Layer(n.Index)) {
        // Only this layer's reduced copies of its image and mask are dropped. An index that names
        // no layer drops every cached copy instead.
        screenLevels_.Drop(layer->Image.get());
        screenLevels_.Drop(layer->Mask.get());
      } else {
        screenLevels_.DropAll();
      }
      RefreshLayersPanel(*this);
      RenderCurrent();
      pbRasSmall->Render();
      // The opacity box, tab colour and status are refreshed only when the edited layer is the
      // active one.
      if (n.Index == project_.ActiveIndex()) ShowActiveLayer();
      break;
    case Change::LayerProperties:
      // A property change repaints the navigator only; the main canvas is not re-rendered here.
      if (n.Index == project_.ActiveIndex()) ShowActiveLayer();
      pbRasSmall->Render();
      break;
    case Change::ActiveLayer: {
      ShowActiveLayer();
      pbRasSmall->Render();
      // With no active layer, only the navigator redraws.
      if (!project_.ActiveLayer()) break;
      // On All Layers the picture itself is unchanged: the active-layer frame is turned on and
      // only the overlays are repainted through PaintNow. On the Active Layer page, pbRas1 shows
      // the new layer and must render.
      if (CurrentPage() == kPageAllLayers) {
        display_.ShowActLyrFrame = true;
        pbRas->PaintNow();
      } else {
        pbRas1->Render();
      }
      break;
    }
    case Change::WorkCanvas:
      // A canvas the view cannot map (an old settings file) must not end
      // the program here; the command that renders it reports it.
      try {
        RenderCurrent();
        pbRasSmall->Render();
      } catch (const std::exception&) {
      }
      break;
    case Change::FileState:
      // A project without a file has no password of its own.
      if (project_.FileName().empty()) projectPassword_.clear();
      break;
  }
}

void TRasFrame::ShowActiveLayer() {
  const int index = project_.ActiveIndex();
  // Before the frame shows (start-up) the panel keeps its caption; the
  // frame selects layer 0 when it gets the focus.
  if (isVisible()) SelectInLayersPanel(*this, index);
  const PRasImage layer = project_.ActiveLayer();
  // While locked, tkbarAlphaChange returns at once, so setting the slider here does not write the
  // opacity back to the document. The previous lock state is restored, so a call made inside a
  // locked command stays locked.
  const bool saved = Locked();
  SetLocked(true);
  // With no active layer, the slider shows 255 and the box is empty; the tab colour is left as it
  // was.
  tkbarAlpha->setValue(layer ? layer->Alpha : 255);
  edAlpha->setText(layer ? QString::number(layer->Alpha) : QString());
  SetLocked(saved);
  // Tab 0 (Image) takes the layer's average colour.
  if (layer) tcActLyr->SetTabColor(0, PixelToColor(layer->AverageColor));
  UpdateStatus();
  if (pnlSettings) pnlSettings->RefreshPreview();
  actions_->RefreshStates();
}

namespace {

// The action's own button with a drop-down beside it. An action rather than
// a widget of ours, so that on a narrow window the bar's overflow menu
// lists it with the others.
void MenuButton(QToolBar* bar, QAction* action, QMenu* menu) {
  bar->addAction(action);
  // widgetForAction returns the button the bar made for the action. If that is not a QToolButton,
  // the menu is not attached.
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

}  // namespace

void TRasFrame::BuildToolBar() {
  ctrbarRas = new QToolBar(this);
  ctrbarRas->setObjectName(QStringLiteral("ctrbarRas"));
  ctrbarRas->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ctrbarRas->setIconSize(QSize(20, 20));
  const EditorActions& a = *actions_;

  pmCanvas = new QMenu(this);
  pmCanvas->addActions({a.Get("acCanvasFrame"), a.Get("acWorkCanvas"), a.Get("acOnlyInside"),
                        a.Get("acDarkOutside")});
  pmDisplay = new QMenu(this);
  pmDisplay->addActions({a.Get("acActLyrFrame"), a.Get("acAlphaOn")});
  pmActLyrDisplay = new QMenu(this);
  pmActLyrDisplay->addActions({a.Get("acActLyrAlpha"), a.Get("acActLyrMask")});
  // The checks in each menu are refreshed just before it opens, so they reflect the current state.
  for (QMenu* m : {pmCanvas, pmDisplay, pmActLyrDisplay})
    connect(m, &QMenu::aboutToShow, actions_, &EditorActions::RefreshStates);

  MenuButton(ctrbarRas, a.Get("acHomeKey"), pmDisplay);
  ctrbarRas->addAction(a.Get("acZoomIn"));
  ctrbarRas->addAction(a.Get("acZoomOut"));
  ctrbarRas->addAction(a.Get("acActualSize"));
  ctrbarRas->addSeparator();
  MenuButton(ctrbarRas, a.Get("acOutputPreview"), pmCanvas);
  MenuButton(ctrbarRas, a.Get("acActLyrDisplay"), pmActLyrDisplay);
  ctrbarRas->addSeparator();
  ctrbarRas->addAction(a.Get("acRefresh"));
  ctrbarRas->addAction(a.Get("acRightPanel"));
  ctrbarRas->addSeparator();
  ctrbarRas->addAction(a.Get("acBrushBrowser"));
}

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
  for (QScrollBar* bar : {VScrollBar1, HScrollBar1}) {
    // These are starting values; every value change moves the view through ScrollBarsToView.
    bar->setRange(0, 50);
    bar->setPageStep(5);
    connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollBarsToView(); });
  }
  // pbRas takes the top-left cell, with the vertical bar to its right and the horizontal bar below
  // it.
  grid->addWidget(pbRas, 0, 0);
  grid->addWidget(VScrollBar1, 0, 1);
  grid->addWidget(HScrollBar1, 1, 0);
  pgRas->addTab(tsAllLayers, Tr("All Layers"));

  // This adds the second tab and creates pbRas1, so it must run before the wheel loop below uses
  // pbRas1.
  BuildActiveLayerPage();

  pbRas->OnRender = [this](TBasePaintboxRender* s, Bitmap& b) { pbRasRender(s, b); };
  pbRas->OnPaint = [this](TBasePaintboxRender* s, Bitmap& c) { pbRasPaint(s, c); };
  pbRas->OnMouseDown = [this](auto... a) { pbRasMouseDown(a...); };
  pbRas->OnMouseMove = [this](auto... a) { pbRasMouseMove(a...); };
  pbRas->OnMouseUp = [this](auto... a) { pbRasMouseUp(a...); };
  // The wheel on either canvas goes through FrameWheel; the other handlers here belong to pbRas
  // only.
  for (TBasePaintboxRender* box : {pbRas, pbRas1}) {
    box->OnMouseWheel = [this](TBasePaintboxRender*, const QPoint& g, int delta) {
      FrameWheel(g, delta);
    };
  }
  // Only the main canvas reports resizes, and ViewportResized keeps its view's scale and centre.
  pbRas->OnResize = [this](TBasePaintboxRender* s) { ViewportResized(s); };
  connect(pgRas, &QTabWidget::currentChanged, this, [this] { PageChange(); });
}

void TRasFrame::BuildRightPanel() {
  pnlRasLyr = new QWidget(spV);
  pnlRasLyr->setObjectName(QStringLiteral("pnlRasLyr"));
  // The splitter sets the width; narrower than this the buttons would not fit.
  pnlRasLyr->setMinimumWidth(200);
  auto* col = new QVBoxLayout(pnlRasLyr);
  col->setContentsMargins(4, 4, 4, 4);
  col->setSpacing(4);

  auto* alphaRow = new QHBoxLayout;
  auto* lbl = new QLabel(Tr("Opacity"), pnlRasLyr);
  lbl->setObjectName(QStringLiteral("lblAlpha"));
  tkbarAlpha = new QSlider(Qt::Horizontal, pnlRasLyr);
  tkbarAlpha->setRange(0, 255);
  tkbarAlpha->setValue(255);
  edAlpha = new QLineEdit(QStringLiteral("255"), pnlRasLyr);
  edAlpha->setReadOnly(true);
  // The box is four digits wide plus 12 px of padding, enough for any opacity from 0 to 255.
  edAlpha->setFixedWidth(edAlpha->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
  alphaRow->addWidget(lbl);
  alphaRow->addWidget(tkbarAlpha, 1);
  alphaRow->addWidget(edAlpha);
  col->addLayout(alphaRow);
  // Every slider step writes the opacity to the document. Releasing the slider then re-renders the
  // current page once more.
  connect(tkbarAlpha, &QSlider::valueChanged, this, [this](int v) { tkbarAlphaChange(v); });
  connect(tkbarAlpha, &QSlider::sliderReleased, this, [this] { RenderCurrent(); });

  auto* buttons = new QGridLayout;
  buttons->setSpacing(4);
  // Each button shows its action's text, icon and state; the expanding size policy fills its grid
  // cell.
  const auto panelButton = [this](const char* id) {
    auto* b = new QToolButton(pnlRasLyr);
    b->setDefaultAction(actions_->Get(id));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
  };
  buttons->addWidget(panelButton("acNavMask"), 0, 0);
  buttons->addWidget(panelButton("acNavAlpha"), 0, 1);
  // Auto Zoom Small spans both columns of row 1.
  buttons->addWidget(panelButton("acAutoZoomSmall"), 1, 0, 1, 2);
  col->addLayout(buttons);

  pbRasSmall = new TBasePaintboxRender(pnlRasLyr);
  // The navigator's height is fixed; the layer list below it takes the rest of the column.
  pbRasSmall->setFixedHeight(180);
  col->addWidget(pbRasSmall);
  pbRasSmall->OnRender = [this](TBasePaintboxRender* s, Bitmap& b) { pbRasSmallRender(s, b); };
  pbRasSmall->OnPaint = [this](TBasePaintboxRender* s, Bitmap& c) { pbRasSmallPaint(s, c); };
  pbRasSmall->OnMouseWheel = [this](TBasePaintboxRender*, const QPoint& g, int delta) {
    FrameWheel(g, delta);
  };
  // The navigator has move and release handlers but no press handler.
  pbRasSmall->OnMouseMove = [this](auto... a) { pbRasSmallMouseMove(a...); };
  pbRasSmall->OnMouseUp = [this](auto... a) { pbRasSmallMouseUp(a...); };

  pnlLayerList = new QWidget(pnlRasLyr);
  pnlLayerList->setObjectName(QStringLiteral("pnlLayerList"));
  // These two filters let eventFilter keep the arrow and page keys for the layer list and the
  // opacity box.
  pnlLayerList->installEventFilter(this);
  edAlpha->installEventFilter(this);
  auto* listCol = new QVBoxLayout(pnlLayerList);
  listCol->setContentsMargins(0, 0, 0, 0);
  // A stretch of 1 gives the layer list all the leftover height in the column.
  col->addWidget(pnlLayerList, 1);
}

void TRasFrame::BuildStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  // The panels' widths are their preferred sizes; on a narrow window they
  // shrink together and elide their texts, so the window fits any screen.
  const int widths[5] = {200, 300, 200, 200, 200};
  for (int i = 0; i < 5; ++i) {
    auto* panel = new TElidedLabel(widths[i], StatusBar1);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    // StatusPanels[i] is panel i, in the numbering SetStatusText and StatusText use.
    StatusPanels[i] = panel;
    // Each panel's stretch equals its width, so spare room is shared 2:3:2:2:2.
    StatusBar1->addWidget(panel, widths[i]);
  }
}

int TRasFrame::RightPanelWidth() const {
  // A splitter not on screen yet has not laid its panels out.
  const int shown = spV->isVisible() && !pnlRasLyr->isHidden() ? spV->sizes().value(1) : 0;
  // A shown width below the 200 px minimum cannot be a real layout, so the stored width is used. A
  // visible panel at 260 returns 260; a hidden one returns panelWidth_.
  return shown >= pnlRasLyr->minimumWidth() ? shown : panelWidth_;
}

void TRasFrame::SetRightPanelWidth(int width) {
  // Wide enough for the panel's buttons, never more than most of a screen.
  panelWidth_ = std::clamp(width, pnlRasLyr->minimumWidth(), 1200);
  int total = 0;
  for (int size : spV->sizes()) total += size;
  if (total <= panelWidth_) total = panelWidth_ + 800;  // not laid out yet
  spV->setSizes({total - panelWidth_, panelWidth_});
}

bool TRasFrame::PaintOnMask() const {
  // Painting goes to the mask only on the Active Layer page's tab 1, the Mask tab.
  return CurrentPage() == kPageActiveLayer && tcActLyr->currentIndex() == 1;
}

void TRasFrame::tkbarAlphaChange(int position) {
  PRasImage layer = ActiveLayer();
  // This returns with no active layer, and while locked, which covers the slider updates made by
  // ShowActiveLayer.
  if (!layer || Locked()) return;
  edAlpha->setText(QString::number(position));
  // The navigator and the canvas show opacity from now on; their checks
  // follow with the document's notice (ShowActiveLayer).
  display_.ActLyrDisplay |= adAlpha;
  SetAlphaOn(true);
  // The clamp keeps the cast to uint8_t within 0..255.
  project_.SetOpacity(project_.ActiveIndex(), static_cast<uint8_t>(std::clamp(position, 0, 255)));
}

void TRasFrame::FitCanvasToLayers() {
  project_.FitCanvasToLayers();
  // The scroll range follows the layers' new bounds.
  manager_->GetImagesBounds(&project_.Layers(), view_.ScrollRect);
}

void TRasFrame::ShowFirstPage() {
  // The frame is held locked while the page and the tab switch.
  SetLocked(true);
  pgRas->setCurrentIndex(kPageAllLayers);
  tcActLyr->setCurrentIndex(0);
  SetLocked(false);
}

void TRasFrame::FrameEnter() {
  // An empty project has no layer 0 to select.
  if (project_.Empty()) return;
  SetActiveLayer(0);
  ShowActiveLayer();
}

bool TRasFrame::KeyNavAllowed() const {
  QWidget* f = QApplication::focusWidget();
  // With no focus widget at all, view keys are allowed.
  return !(f && (f == edAlpha || pnlLayerList->isAncestorOf(f)));
}

bool TRasFrame::eventFilter(QObject* watched, QEvent* e) {
  // The layer list and the opacity box keep the arrow and page keys: taking
  // the shortcut override hands them the key instead of the view command.
  if (e->type() == QEvent::ShortcutOverride && (watched == pnlLayerList || watched == edAlpha)) {
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // With Alt held, the key falls through, so Alt shortcuts still work while these widgets
        // have the focus.
        if (!(k->modifiers() & Qt::AltModifier)) {
          e->accept();
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace tv::app
