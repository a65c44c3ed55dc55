// The tool modes as commands: one checkable action per registered tool,
// with the caption, shortcut and icon it declares (Esc is Free Mode); "Fill
// with Color", "Brightness / Contrast / Saturation"; the tools tool bar with
// its "Paint" pop-up, holding the tools where they ask to be.
#pragma once

class QMenu;
class QToolBar;
class QWidget;

namespace tv::app {

class EditorActions;
class TToolController;
class TSettingsPanel;

void RegisterToolActions(EditorActions& actions, TToolController& tools, TSettingsPanel* panel);
// The paint modes' pop-up menu (pmDraw).
QMenu* BuildDrawMenu(QWidget* parent, const EditorActions& actions, const TToolController& tools);
// The tools tool bar (tlbarTools), vertical.
QToolBar* BuildToolsToolBar(QWidget* parent, const EditorActions& actions,
                            const TToolController& tools, QMenu* drawMenu);

}  // namespace tv::app
