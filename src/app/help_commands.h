// The "Help" menu: "Help" opens the user's guide installed beside the
// program (Tollvane.htm) with the desktop's handler for web pages.
#pragma once
#include <QString>

class QMenu;

namespace tv::app {

class EditorActions;

// DataPath + "Tollvane.htm".
QString HelpDocumentPath();
// Registers "acHelp" and puts it into the menu.
void AddHelpMenu(QMenu* help, EditorActions& actions);

}  // namespace tv::app
