/*
 * Turns the registered tools into editor commands and lays them out in a menu and the tools tool
 * bar. BuildDrawMenu and BuildToolsToolBar look up actions by ActionId and by the fixed names
 * RegisterToolActions adds, so it must run before them. Each tool's checkable action reads its
 * state from the controller's Mode and chooses the mode through SetToolMode. The draw menu is
 * handed to the tool bar's Paint button, which follows whichever paint mode is checked.
 */
#include "app/tools/tool_actions.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/context/editor_actions.h"
#include "app/context/editor_context.h"
#include "app/context/editor_dialogs.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/settings_panel.h"
#include "engine/painter.h"

namespace tv::app {

void RegisterToolActions(EditorActions& a, TToolController& tools, TSettingsPanel* panel) {
  TToolController* t = &tools;
  for (const auto& tool : tools.AllTools()) {
    const ToolInfo& info = tool->Info();
    CommandInfo command{info.ActionId, info.Caption};
    // A shortcut is set only for a non-zero Key.
    if (info.Key) command.Keys = {QKeySequence(info.Key)};
    const int mode = info.Id;
    QAction* action = a.AddCheck(
        command, [t, mode] { return t->Mode() == mode; },
        [t, mode] {
          // Free Mode notifies the host before the mode is switched.
          if (mode == tmFree) t->Host().FreeModeChosen();
          t->SetToolMode(mode);
        });
    if (info.Icon) action->setIcon(BundledIcon(QString::fromLatin1(info.Icon)));
  }
  a.Add({"acFillColor", "Fill with Color", "Fill the active layer with one colour"}, [t] {
    EditorContext& ctx = t->Ctx();
    const PRasImage layer = ctx.ActiveLayer();
    // Nothing is filled without layers, an active layer or its image.
    if (ctx.Layers().empty() || !layer || !layer->Image) return;
    const auto c = ctx.Dialogs().PickColor(Tr("Fill with Color"), t->Settings().ForeColor);
    if (!c) return;
    // The undo copy is saved only after a colour is chosen, so a cancelled pick leaves the history
    // unchanged.
    ctx.SaveUndo(layer);
    ctx.Painter().FillColor(*layer->Image, *c);
    ctx.LayersChanged();
  });
  a.Add({"acBriContrSatur", "Brightness / Contrast / Saturation"}, [panel, t] {
    // With no panel or no layers the command does nothing.
    if (!panel || t->Ctx().Layers().empty()) return;
    panel->ShowSettings(kSettingsCorrection);
    t->Host().ShowActiveLayerPage();
  });
  // "Brush Mode": a solid colour through the brush's shape, or its own picture.
  a.AddCheck(
      {"acUserDefineColor", "User Define Color"}, [t] { return t->Settings().Brush.MonoColor; },
      [panel] {
        // The checked state comes from Brush.MonoColor, but the choice goes through the panel.
        // Without a panel, choosing does nothing.
        if (panel) panel->SetMonoColor(true);
      });
  a.AddCheck(
      {"acOriginalBrush", "Original Brush"}, [t] { return !t->Settings().Brush.MonoColor; },
      [panel] {
        if (panel) panel->SetMonoColor(false);
      });
}

QMenu* BuildDrawMenu(QWidget* parent, const EditorActions& a, const TToolController& tools) {
  auto* m = new QMenu(parent);
  m->setObjectName(QStringLiteral("pmDraw"));
  for (const auto& tool : tools.AllTools())
    if (tool->Info().InDrawMenu) m->addAction(a.Get(tool->Info().ActionId));
  m->addSeparator();
  QMenu* mode = m->addMenu(Tr("Brush Mode"));
  mode->setObjectName(QStringLiteral("mnuDrawBrushMode"));
  mode->addAction(a.Get("acUserDefineColor"));
  mode->addAction(a.Get("acOriginalBrush"));
  // The submenu and the menu refresh the checked states just before they show, so the marks match
  // the current mode. The const_cast is there because connect wants a non-const receiver.
  QObject::connect(mode, &QMenu::aboutToShow, const_cast<EditorActions*>(&a),
                   &EditorActions::RefreshStates);
  QObject::connect(m, &QMenu::aboutToShow, const_cast<EditorActions*>(&a),
                   &EditorActions::RefreshStates);
  return m;
}

QToolBar* BuildToolsToolBar(QWidget* parent, const EditorActions& a, const TToolController& tools,
                            QMenu* drawMenu) {
  auto* bar = new QToolBar(parent);
  bar->setObjectName(QStringLiteral("tlbarTools"));
  bar->setOrientation(Qt::Vertical);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setIconSize(QSize(22, 22));
  // place adds, in registration order, the tools that ask for the given spot.
  const auto place = [&](ToolBarPlace where) {
    for (const auto& tool : tools.AllTools())
      if (tool->Info().Bar == where) bar->addAction(a.Get(tool->Info().ActionId));
  };
  place(ToolBarPlace::BeforePaint);
  bar->addSeparator();
  // "Paint" opens the paint pop-up under the button.
  auto* paint = new QToolButton(bar);
  paint->setObjectName(QStringLiteral("tbPaint"));
  paint->setText(Tr("Paint"));
  paint->setToolTip(Tr("Paint"));
  paint->setIcon(BundledIcon(QStringLiteral(":/icons/tollvane-tool-spray.svg")));
  paint->setMenu(drawMenu);
  paint->setPopupMode(QToolButton::InstantPopup);
  // The current paint mode shows on the bar: the button is pressed and
  // carries that mode's icon.
  paint->setCheckable(true);
  // follow finds the checked plain action in the draw menu, skipping submenus; if several are
  // checked, the last in menu order wins. With none checked, the button unchecks and takes back
  // the spray icon captured here.
  const auto follow = [paint, drawMenu, plain = paint->icon()] {
    QAction* current = nullptr;
    for (QAction* m : drawMenu->actions())
      if (!m->menu() && m->isCheckable() && m->isChecked()) current = m;
    paint->setChecked(current != nullptr);
    paint->setIcon(current && !current->icon().isNull() ? current->icon() : plain);
  };
  // Every plain action re-runs follow when toggled, so choosing a paint mode by any route updates
  // the button.
  for (QAction* m : drawMenu->actions())
    if (!m->menu()) QObject::connect(m, &QAction::toggled, paint, follow);
  bar->addWidget(paint);
  place(ToolBarPlace::AfterPaint);
  QAction* fill = a.Get("acFillColor");
  fill->setIcon(BundledIcon(QStringLiteral(":/icons/tollvane-tool-fill.svg")));
  fill->setIconText(Tr("Fill"));
  bar->addAction(fill);
  // "Brushes": the brush browser (frame_brushes.cpp).
  if (QAction* brushes = a.Get("acBrushBrowser")) bar->addAction(brushes);
  return bar;
}

}  // namespace tv::app
