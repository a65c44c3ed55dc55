// The tool modes as commands: one checkable action per mode (Esc is Free
// Mode), "Fill with Color", "Brightness / Contrast / Saturation", and the
// tools tool bar with its "Paint" pop-up.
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
QMenu* BuildDrawMenu(QWidget* parent, const EditorActions& actions);
// The tools tool bar (tlbarTools), vertical.
QToolBar* BuildToolsToolBar(QWidget* parent, const EditorActions& actions, QMenu* drawMenu);

}  // namespace tv::app
