// The component walk of the translator: visits every object a form owns
// (its Qt children), then acts on the object by its kind, writing its texts
// into a language file, collecting the keys it would write, or reading its
// texts from the file. A frame's objects are visited once more with the
// section switched to the frame's class name, so a frame's key in its own
// section wins over the same key in the form's section.
//
// Keys (the object's name is its objectName):
//   action / menu item  name = caption; nameHint = hint when it differs
//   submenu             name = title, then its items
//   label, group box    name = caption
//   push button         name = caption; nameHint = tool tip
//   check/radio button  name = caption; nameHint = tool tip
//   tool button         with a caption as a push button, else nameHint only
//   radio group         name = title; nameItems<i> = item i (a widget
//                       holding a QButtonGroup)
//   tab bar             nameTab<i> = tab i
//   tab widget (pages)  <page's name> = page caption
// Objects without a name, Qt's own parts ("qt_..."), the status bar's panels
// and generated menu items (recent files, language files) are left alone.
#pragma once
#include <QString>
#include <map>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace tv {
class LanguageFile;
}

namespace tv::app {

enum class WalkMode { Write, Collect, Read };

// A menu item read from a file gets ten spaces after its caption, as the
// language files' menus always had.
inline constexpr int kMenuCaptionPadding = 10;

// Set on generated items whose caption is data (a file name), not a text.
inline constexpr char kFixedTextProperty[] = "tvFixedText";
// Set on actions whose hint is computed from the state (why the command is
// disabled, the address it opens): their hints are neither written nor read.
inline constexpr char kComputedHintProperty[] = "tvComputedHint";

// The language-file section of an object: its class name without namespace.
std::string SectionOf(const QObject* object);
// Frames: their objects get a section of their own.
bool IsLanguageFrame(const QObject* object);

struct WalkResult {
  // Keys met per section (Collect and Write), in walk order.
  std::map<std::string, std::vector<std::string>> Keys;
};

// Walks the objects form owns, starting in section `section`.
WalkResult WalkForm(QWidget* form, LanguageFile& file, const std::string& section, WalkMode mode);

// A value from a file for a caption: trailing blanks removed.
QString TrimRightText(const QString& s);

}  // namespace tv::app
