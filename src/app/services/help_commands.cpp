/*
 * Builds the Help menu's commands and the texts they show. RegisterHelpCommands adds each action
 * with a lambda that captures copies of the values HelpLinks::Read took from the settings, so
 * later edits to that HelpLinks do not reach the commands. "Help" opens through the replaceable
 * HelpPageOpener so a failure can be reported, while "Charity" and "Home Web" use the caller's
 * openUrl. Enabled states and tool tips of the two computed items come from SetEnabledWhen
 * predicates, followed by a final RefreshStates call.
 */
#include "app/services/help_commands.h"

#include <QAction>
#include <QDate>
#include <QDesktopServices>
#include <QFileInfo>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/i18n/language_walk.h"
#include "app/i18n/tr.h"
#include "engine/settings_store.h"
#include "model/shell/app_info.h"
#include "model/shell/news_file.h"

namespace tv::app {

// A function-local static created on first call and shared by every caller; a test that assigns
// through the returned reference changes what every later "Help" trigger uses.
std::function<bool(const QUrl&)>& HelpPageOpener() {
  static std::function<bool(const QUrl&)> open = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
  };
  return open;
}

void HelpLinks::Read(const SettingsStore& s) {
  // Trimmed so that surrounding spaces in the setting reach neither the web address check nor the
  // About text.
  WebAddress = QString::fromStdString(s.ReadString("Maker", "WebAddress", "")).trimmed();
  Credits = QString::fromStdString(s.ReadString("Maker", "Credits", kDefaultCredits)).trimmed();
  // The setting holds a backslash followed by n; each such pair becomes a real line break, so
  // kDefaultCredits turns into two lines.
  Credits.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

QString HelpDocumentPath() {
  return QString::fromStdString(DataPath()) + QStringLiteral("Tollvane.htm");
}

QString CharityPagePath() {
  return QString::fromStdString(DataPath()) + QStringLiteral("Charity.html");
}

QString AboutText(const QString& credits, int year) {
  QString text = TrFormat("%1 (%2)", AppName(), VersionString());
  // With empty credits the text is the name and version alone; otherwise a blank line, the
  // credits, a space and the year follow.
  if (!credits.isEmpty())
    text += QStringLiteral("\n\n") + credits + QLatin1Char(' ') + QString::number(year);
  return text;
}

void RegisterHelpCommands(EditorActions& actions, const HelpLinks& links,
                          std::function<void(const QUrl&)> openUrl) {
  // The lambdas dereference this pointer when triggered, so actions must still exist then.
  EditorActions* a = &actions;
  actions.Add({"acHelp", "Help", "Open the user's guide", {}, "help-contents"}, [a] {
    const QString path = HelpDocumentPath();
    // Checked at each trigger rather than at registration, so a guide installed later is found.
    if (!QFileInfo::exists(path)) {
      a->Dialogs()->ShowError(Tr("Help"), TrFormat("The user's guide \"%1\" is missing.", path));
      return;
    }
    // Without a browser the command would seem to do nothing at all.
    const auto& open = HelpPageOpener();
    // An empty opener counts as a failure, just like an opener that returns false.
    if (!open || !open(QUrl::fromLocalFile(path)))
      a->Dialogs()->ShowError(
          Tr("Help"), TrFormat("No web browser or viewer could be started to show the user's "
                               "guide.\n\nOpen \"%1\" with a web browser, or install one.",
                               path));
  });

  QAction* charity = actions.Add({"acCharity", "Charity"}, [openUrl] {
    // A page removed since the last state refresh makes the trigger do nothing.
    if (QFileInfo::exists(CharityPagePath())) openUrl(QUrl::fromLocalFile(CharityPagePath()));
  });
  // Checked whenever the states are refreshed (a menu opens): the page may
  // be installed while the program runs.
  actions.SetEnabledWhen("acCharity", [charity] {
    const QString path = CharityPagePath();
    const bool there = QFileInfo::exists(path);
    // The tool tip gives the reason the item is disabled, naming the path it looked for.
    charity->setToolTip(there ? Tr("Open the charity page")
                              : TrFormat("The page \"%1\" is not installed.", path));
    charity->setStatusTip(charity->toolTip());
    return there;
  });

  // Copied so the lambda keeps its own value rather than referring to the caller's HelpLinks.
  const QString credits = links.Credits;
  actions.Add({"acAbout", "About", nullptr, {}, "help-about"}, [a, credits] {
    a->Dialogs()->ShowMessage(Tr("About"), AboutText(credits, QDate::currentDate().year()));
  });

  const QString web = links.WebAddress;
  // Decided once at registration; "Home Web" keeps this state until the commands are registered
  // again.
  const bool webOk = IsWebAddress(web.toStdString());
  QAction* home = actions.Add({"acHomeWeb", "Home Web"}, [openUrl, web, webOk] {
    if (webOk) openUrl(QUrl(web));
  });
  actions.SetEnabledWhen("acHomeWeb", [webOk] { return webOk; });
  if (web.isEmpty())
    home->setToolTip(Tr("No web address is set (setting WebAddress, section Maker)."));
  else if (!webOk)
    home->setToolTip(TrFormat("The web address \"%1\" is not an http or https address.", web));
  else
    home->setToolTip(web);
  home->setStatusTip(home->toolTip());
  for (QAction* computed : {charity, home}) computed->setProperty(kComputedHintProperty, true);
  actions.RefreshStates();
}

}  // namespace tv::app
