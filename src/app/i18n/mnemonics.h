// Menu mnemonics (the underlined letter of Alt+F, or of a key pressed in an
// open menu) for every menu and item. A caption that names its own letter
// with '&' keeps it (English captions, language files: "&Datei",
// "文件(&F)"); every other caption gets the first free letter of its words,
// or, written in a script without Latin letters, a free letter appended in
// brackets as such translations write them: "說明(&H)".
#pragma once
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tv::app {

// The caption as plain text: "&&" becomes "&", a mnemonic's '&' goes, and so
// does an appended "(&X)". For titles, status texts and messages.
QString PlainCaption(const QString& caption);

// The mnemonic letter of a caption (upper case), or a null QChar.
QChar MnemonicOf(const QString& caption);

// Gives every visible item of the menu a mnemonic, unique within the menu
// where the letters allow.
void AssignMnemonics(QMenu* menu);
void AssignMnemonics(QMenuBar* bar);

// The action's text without a mnemonic that AssignMnemonics gave it (what
// the program or the language file said), else the text as it is. The
// developer mode writes these to "English.Default".
QString GivenCaption(const QAction* action);

// The menu bar and every menu of the window, now and whenever a menu opens
// (its items may have been filled or translated since). Call again after
// building further menus; a menu is hooked once.
void InstallMnemonics(QWidget* window);

}  // namespace tv::app
