// The "Help" menu's own commands:
//   acHelp      "Help"      the user's guide beside the program (Tollvane.htm)
//   acCharity   "Charity"   Charity.html beside the program
//   acAbout     "About"     name, version and the credits
//   acHomeWeb   "Home Web"  the maker's web page
// Settings, section "Maker": WebAddress (empty by default; "Home Web" is
// disabled without an http or https address) and Credits (the About box's
// last line, followed by the current year). "Charity" is disabled while its
// page is missing; the tool tip of a disabled item says why.
#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace tv {
class SettingsStore;
}

namespace tv::app {

class EditorActions;

// "\n" in the setting starts a new line.
inline constexpr const char* kDefaultCredits =
    "A layered raster image compositor.\\nCopyright (C) the Tollvane authors,";

struct HelpLinks {
  QString WebAddress;
  QString Credits;
  void Read(const SettingsStore& s);
};

// DataPath + "Tollvane.htm" / "Charity.html".
QString HelpDocumentPath();
QString CharityPagePath();
// "<name> (<version>)", then the credits and the year when there are credits.
QString AboutText(const QString& credits, int year);

// How the user's guide is handed to the desktop (QDesktopServices::openUrl);
// false when no browser or viewer took it. Tests replace it.
std::function<bool(const QUrl&)>& HelpPageOpener();

// Registers the four commands; pages and addresses open through openUrl.
void RegisterHelpCommands(EditorActions& actions, const HelpLinks& links,
                          std::function<void(const QUrl&)> openUrl);

}  // namespace tv::app
