#include "app/tools/tool_actions.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/dialogs/editor_dialogs.h"
#include "app/frame/editor_actions.h"
#include "app/frame/frame_edit.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/settings_panel.h"
#include "engine/painter.h"

namespace tv::app {

namespace {

struct ModeCommand {
  const char* Id;
  const char* Caption;
  int Mode;
};

// Captions are the program's own texts, as they stand.
constexpr ModeCommand kModes[] = {
    {"acFreeMode", "Free Mode", tmFree},
    {"acMove", "Move", tmMove},
    {"acCrop", "Crop", tmCrop},
    {"acRotate", "Rotate", tmRotate},
    {"acResize", "Resize", tmResize},
    {"acTransparentColor", "Define Transparent Color", tmTransparent},
    {"acDefineCanvasSize", "Define Canvas Size", tmCanvasSize},
    {"acSprayPaint", "Spray Paint", tmSpray},
    {"acSaturationPaint", "Saturation Paint", tmSaturation},
    {"acBrightnessPaint", "Birghtness Paint", tmBrightness},
    {"acContrastPaint", "Contrast Paint", tmContrast},
    {"acBlurPaint", "Blur Paint", tmBlur},
    {"acEraser", "Eraser", tmEraser},
    {"acFillPaint", "Fill Paint", tmFill},
    {"acText", "Text", tmText},
};

}  // namespace

void RegisterToolActions(EditorActions& a, TToolController& tools, TSettingsPanel* panel) {
  TToolController* t = &tools;
  for (const ModeCommand& m : kModes) {
    CommandInfo info{m.Id, m.Caption};
    if (m.Mode == tmFree) info.Keys = {QKeySequence(Qt::Key_Escape)};
    const int mode = m.Mode;
    a.AddCheck(
        info, [t, mode] { return t->Mode() == mode; },
        [t, mode] {
          if (mode == tmFree) t->Frame().Edit().LeaveDebugMode();
          t->SetToolMode(mode);
        });
  }
  a.Add({"acFillColor", "Fill with Color", "Fill the active layer with one colour"}, [t] {
    TRasFrame& f = t->Frame();
    const PRasImage layer = f.ActiveLayer();
    if (f.Layers().empty() || !layer || !layer->Image) return;
    const auto c = f.Dialogs().PickColor(Tr("Fill with Color"), f.FDrawForeColor);
    if (!c) return;
    f.Painter().FillColor(*layer->Image, *c);
    f.LayersChanged();
  });
  a.Add({"acBriContrSatur", "Brightness / Contrast / Saturation"}, [panel, t] {
    if (!panel || t->Frame().Layers().empty()) return;
    panel->ShowSettings(kSettingsCorrection);
    t->Frame().ShowActiveLayerPage();
  });
  // "Brush Mode": a solid colour through the brush's shape, or its own picture.
  a.AddCheck(
      {"acUserDefineColor", "User Define Color"}, [t] { return t->Brush.MonoColor; },
      [panel] {
        if (panel) panel->SetMonoColor(true);
      });
  a.AddCheck(
      {"acOriginalBrush", "Original Brush"}, [t] { return !t->Brush.MonoColor; },
      [panel] {
        if (panel) panel->SetMonoColor(false);
      });
}

QMenu* BuildDrawMenu(QWidget* parent, const EditorActions& a) {
  auto* m = new QMenu(parent);
  m->setObjectName(QStringLiteral("pmDraw"));
  for (const char* id : {"acSprayPaint", "acSaturationPaint", "acBrightnessPaint",
                         "acContrastPaint", "acBlurPaint", "acEraser", "acFillPaint", "acText"})
    m->addAction(a.Get(id));
  m->addSeparator();
  QMenu* mode = m->addMenu(Tr("Brush Mode"));
  mode->setObjectName(QStringLiteral("mnuDrawBrushMode"));
  mode->addAction(a.Get("acUserDefineColor"));
  mode->addAction(a.Get("acOriginalBrush"));
  QObject::connect(mode, &QMenu::aboutToShow, const_cast<EditorActions*>(&a),
                   &EditorActions::RefreshStates);
  QObject::connect(m, &QMenu::aboutToShow, const_cast<EditorActions*>(&a),
                   &EditorActions::RefreshStates);
  return m;
}

QToolBar* BuildToolsToolBar(QWidget* parent, const EditorActions& a, QMenu* drawMenu) {
  auto* bar = new QToolBar(parent);
  bar->setObjectName(QStringLiteral("tlbarTools"));
  bar->setOrientation(Qt::Vertical);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setIconSize(QSize(22, 22));
  const auto icon = [](const char* name) {
    // The colour picker's cursor is its own icon.
    if (QLatin1String(name) == QLatin1String("pick"))
      return QIcon(QStringLiteral(":/icons/cursor-pick.svg"));
    return QIcon(QStringLiteral(":/icons/tollvane-tool-%1.svg").arg(QLatin1String(name)));
  };
  struct Entry {
    const char* Id;
    const char* Icon;
  };
  for (const Entry& e :
       {Entry{"acFreeMode", nullptr}, Entry{"acMove", "move"}, Entry{"acCrop", "crop"},
        Entry{"acRotate", "rotate"}, Entry{"acResize", "resize"},
        Entry{"acTransparentColor", "pick"}, Entry{"acDefineCanvasSize", "canvas-size"}}) {
    QAction* act = a.Get(e.Id);
    if (e.Icon) act->setIcon(icon(e.Icon));
    bar->addAction(act);
  }
  a.Get("acFreeMode")->setIcon(QIcon(QStringLiteral(":/icons/tollvane-free-mode.svg")));
  bar->addSeparator();
  // "Paint" opens the paint pop-up under the button.
  auto* paint = new QToolButton(bar);
  paint->setObjectName(QStringLiteral("tbPaint"));
  paint->setText(Tr("Paint"));
  paint->setToolTip(Tr("Paint"));
  paint->setIcon(icon("spray"));
  paint->setMenu(drawMenu);
  paint->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(paint);
  const std::pair<const char*, const char*> icons[] = {
      {"acSprayPaint", "spray"},    {"acSaturationPaint", "cbs"},
      {"acBrightnessPaint", "cbs"}, {"acContrastPaint", "cbs"},
      {"acBlurPaint", "blur"},      {"acEraser", "eraser"},
      {"acFillPaint", "fill"},      {"acText", "text"}};
  for (const auto& [id, ic] : icons) a.Get(id)->setIcon(icon(ic));
  bar->addAction(a.Get("acEraser"));
  bar->addAction(a.Get("acText"));
  QAction* fill = a.Get("acFillColor");
  fill->setIcon(icon("fill"));
  fill->setIconText(Tr("Fill"));
  bar->addAction(fill);
  // "Brushes": the brush browser (frame_brushes.cpp).
  if (QAction* brushes = a.Get("acBrushBrowser")) bar->addAction(brushes);
  return bar;
}

}  // namespace tv::app
