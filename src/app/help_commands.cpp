/*
 * Registers the "acHelp" command and puts it into the given Help menu; triggering it opens the
 * user's guide from the data folder with the desktop's handler for local files. A missing guide is
 * reported through the actions' error dialog, and then nothing is opened.
 */
#include "app/help_commands.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include "app/editor_actions.h"
#include "app/editor_dialogs.h"
#include "app/tr.h"
#include "model/app_info.h"

namespace tv::app {

QString HelpDocumentPath() { return QString::fromStdString(DataPath()) + QStringLiteral("Tollvane.htm"); }

void AddHelpMenu(QMenu* help, EditorActions& actions) {
  // The command keeps this pointer, so the actions must outlive every trigger of the menu item.
  EditorActions* a = &actions;
  actions.Add({"acHelp", "Help", "Open the user's guide", {}, "help-contents"},
              [a] {
                const QString path = HelpDocumentPath();
                if (!QFileInfo::exists(path)) {
                  a->Dialogs()->ShowError(Tr("Help"), TrFormat("The user's guide \"%s\" is missing.",
                                                               path.toUtf8().constData()));
                  return;
                }
                // Failures of the desktop's handler are not reported.
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
              });
  help->addAction(actions.Get("acHelp"));
}

}  // namespace tv::app
