// Texts outside the forms' components: messages, questions, the labels of
// the editor's dialogs and the help command's report, in the shipped German
// and Traditional Chinese files; and the mark of the current language.
#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/context/editor_actions.h"
#include "app/dialogs/ask_layer_dialog.h"
#include "app/dialogs/dialog_filters.h"
#include "app/dialogs/image_list_dialog.h"
#include "app/dialogs/progress_dialog.h"
#include "app/dialogs/text_stamp_dialog.h"
#include "app/dialogs/value_input_dialog.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/language_translater.h"
#include "app/i18n/mnemonics.h"
#include "app/i18n/tr.h"
#include "app/main_form.h"
#include "app/print/ras_printer.h"
#include "app/services/help_commands.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "model/document/ras_image_manager.h"
#include "model/i18n/language_tools.h"
#include "model/shell/app_info.h"

using namespace tv;
using namespace tv::app;
namespace fs = std::filesystem;

namespace {

// The language files kept in the source tree; initTestCase copies every file found here into the
// folder the program reads, so each check runs against the shipped texts.
std::string ShippedFolder() { return std::string(TOLLVANE_SOURCE_DIR) + "/data/Languages/"; }

// File name of the third shipped language, written as UTF-8 bytes; CheckTranslated runs it as the
// Chinese pass, and the menu test expects its name without the extension.
const char* const kChinese = "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87.lang";

// True if any character is a letter by QChar::isLetter, so texts made only of digits, punctuation
// and spaces, such as "(4,5)", are never expected to change between languages.
bool HasLetter(const QString& s) {
  for (const QChar c : s)
    if (c.isLetter()) return true;
  return false;
}

// Every text a dialog or question shows, in the order shown; answers are
// always Cancel, but for a save name and a typed text when given.
class RecordingDialogs : public EditorDialogs {
 public:
  // Grows with every call, in call order and title first; the lambdas in CheckTranslated clear it
  // before each run, so the three languages yield lists that line up place by place.
  QStringList Shown;
  // Returned unchanged by SaveFileName; empty unless a row of MessagesAndQuestions gives a path.
  QString SaveAnswer;
  // Stays unset unless a row gives a text, so AskText answers with nothing by default.
  std::optional<QString> TextAnswer;

  void ShowMessage(const QString& title, const QString& text) override { Shown << title << text; }
  void ShowError(const QString& title, const QString& text) override { Shown << title << text; }
  // Every confirmation is refused, so a command stops after its question and records nothing past
  // it.
  bool Confirm(const QString& title, const QString& question) override {
    Shown << title << question;
    return false;
  }
  int AskThree(const QString& title, const QString& question, const QString& answer0,
               const QString& answer1, const QString& answer2) override {
    Shown << title << question << answer0 << answer1 << answer2;
    // Always picks the third answer, answer2.
    return 2;
  }
  std::optional<std::pair<int, int>> InputTwoValues(const TwoValueRequest& r) override {
    Shown << r.Title << r.Caption1 << r.Caption2;
    return std::nullopt;
  }
  // The first item is the layer's name: data, not a text.
  int AskChoice(const QString& title, const QString& question, const QString&,
                const QString& item1) override {
    Shown << title << question << item1;
    return -1;
  }
  // Only the title and label are recorded; the unnamed third argument is not, so data passed there
  // never enters the comparison.
  std::optional<QString> AskText(const QString& title, const QString& label, const QString&,
                                 bool) override {
    Shown << title << label;
    return TextAnswer;
  }
  std::optional<TColor> PickColor(const QString& title, TColor) override {
    Shown << title;
    return std::nullopt;
  }
  // Records only the title, and returns an empty list, so no file is opened.
  QStringList OpenFileNames(const FileRequest& r, bool) override {
    Shown << r.Title;
    return {};
  }
  QString SaveFileName(const FileRequest& r) override {
    Shown << r.Title;
    return SaveAnswer;
  }
  // Records nothing; the text stamp dialog's own labels are checked in DialogLabels through
  // DialogTexts instead.
  std::optional<TextStampRequest> InputTextStamp(const TextStampRequest&) override {
    return std::nullopt;
  }
};

// The texts a person reads on a dialog: its title, labels, buttons with
// their tool tips and group boxes, in widget order.
QStringList DialogTexts(QWidget& w) {
  // Starts with the window title, then walks every descendant that findChildren returns.
  QStringList out{w.windowTitle()};
  for (QWidget* c : w.findChildren<QWidget*>()) {
    // Skips widgets whose object name has the qt_ prefix that Qt gives its own internal child
    // widgets, so their texts stay out of the comparison.
    if (c->objectName().startsWith("qt_")) continue;
    if (auto* l = qobject_cast<QLabel*>(c)) out << l->text();
    // A button always adds two entries, text and tool tip, even when the tip is empty; positions
    // thus line up across languages, and FirstUntranslated skips the empty ones because they are
    // shorter than two characters.
    if (auto* b = qobject_cast<QAbstractButton*>(c)) out << b->text() << b->toolTip();
    if (auto* g = qobject_cast<QGroupBox*>(c)) out << g->title();
  }
  return out;
}

}  // namespace

class TranslatedTextsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Made in initTestCase only after the language files are in place; reset in cleanupTestCase.
  std::unique_ptr<TLanguageTranslater> t_;
  QWidget form_;  // the form a language is applied to: these texts are not its
  // Ends with a separator, since file names are appended to it directly.
  std::string langFolder_;

  void UseLanguage(const std::string& file) {
    // The checks rely on this also changing what Tr and TrFormat return, not only form_'s own
    // texts.
    t_->ApplyLanguage(&form_, QString::fromStdString(langFolder_ + file));
  }

  // Each text in `english` against the same place in `other`: texts with a
  // letter differ, but for words both languages spell alike.
  static QString FirstUntranslated(const QStringList& english, const QStringList& other,
                                   const QStringList& same) {
    // A count mismatch means a text appeared or vanished under the other language; the message,
    // such as "5 texts in English, 4 translated", becomes the failure text.
    if (english.size() != other.size())
      return QStringLiteral("%1 texts in English, %2 translated")
          .arg(english.size())
          .arg(other.size());
    for (qsizetype i = 0; i < english.size(); ++i) {
      const QString e = english[i].trimmed();
      // Skipped: single characters, texts without a letter, and listed words spelled alike, such
      // as "OK" for German.
      if (e.size() < 2 || !HasLetter(e) || same.contains(e)) continue;
      // The English text that came back unchanged is returned as the failure message; an empty
      // result means every checked text was translated.
      if (other[i].trimmed() == e) return e;
    }
    return {};
  }

  // Runs `show` under English, German and Chinese and compares.
  void CheckTranslated(const std::function<QStringList()>& show) {
    UseLanguage(kDefaultLanguageFile);
    const QStringList english = show();
    // An empty English list would make every later comparison pass trivially.
    QVERIFY(!english.isEmpty());
    UseLanguage("Deutsch.lang");
    // Words German shares with English are excepted; the Chinese pass below excepts none.
    const QString german =
        FirstUntranslated(english, show(), {"OK", "Text", "Test", "mm", "Zoom: %1"});
    UseLanguage(kChinese);
    const QString chinese = FirstUntranslated(english, show(), {});
    // English is restored before the QVERIFY2 checks, because a failing check returns at once and
    // would otherwise leave later tests on another language.
    UseLanguage(kDefaultLanguageFile);
    QVERIFY2(german.isEmpty(), qPrintable("German: " + german));
    QVERIFY2(chinese.isEmpty(), qPrintable("Chinese: " + chinese));
    QCOMPARE(show(), english);  // English again once the English file is chosen
  }

 private slots:
  // The executable path and XDG_DATA_HOME are both set inside the temporary folder before
  // LanguageFolder() is read.
  void initTestCase() {
    const std::string exeDir = dir_.path().toStdString() + "/bin/";
    fs::create_directories(exeDir);
    SetExecutablePathForTesting(exeDir + "tollvane");
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    langFolder_ = LanguageFolder();
    // Copies each shipped file, overwriting any copy already there.
    for (const auto& e : fs::directory_iterator(ShippedFolder()))
      fs::copy_file(e.path(), langFolder_ + e.path().filename().string(),
                    fs::copy_options::overwrite_existing);
    t_ = std::make_unique<TLanguageTranslater>();
  }
  void cleanupTestCase() {
    // Clears Tr's lookup before the translator is destroyed.
    SetTrLookup({});
    t_.reset();
  }

  // The common questions and messages of the editor's commands.
  void MessagesAndQuestions_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("withLayer");
    QTest::addColumn<QString>("saveAnswer");
    QTest::addColumn<QString>("textAnswer");
    QTest::newRow("import: open dialog") << "acImportRaster" << false << ""
                                         << "";
    QTest::newRow("new image: size dialog") << "acNewImage" << false << ""
                                            << "";
    QTest::newRow("delete layer: which layers") << "acTrashImage" << true << ""
                                                << "";
    QTest::newRow("new mask: which layers") << "acNewMask" << true << ""
                                            << "";
    // This row saves to x.jpg in the temporary folder and types 500, so the refusal message for
    // that quality enters the comparison.
    QTest::newRow("export: JPEG quality refused")
        << "acExportRaster" << true << dir_.filePath("x.jpg") << "500";
    QTest::newRow("paste to editor: empty clipboard") << "acPasteToImageEditor" << false << ""
                                                      << "";
    QTest::newRow("open project: dialog") << "acOpenProject" << false << ""
                                          << "";
  }
  void MessagesAndQuestions() {
    QFETCH(QString, command);
    QFETCH(bool, withLayer);
    QFETCH(QString, saveAnswer);
    QFETCH(QString, textAnswer);
    TMainForm form(testing::TestFrameServices());
    form.ConfirmClose = false;
    TRasFrame& f = *form.RasFrame();
    // SetDialogs comes after StartFrame, and from then on every dialog the commands ask for goes
    // to the recorder.
    StartFrame(f, FrameStartup{});
    RecordingDialogs dialogs;
    f.SetDialogs(&dialogs);
    // Rows marked withLayer get one 8 by 6 layer, made active, for the layer commands to act on.
    if (withLayer) {
      f.Layers().push_back(testing::MakeLayer("layer", 8, 6, 0, 0, 0x336699));
      f.SetWorkCanvas({8, 6});
      f.LayersChanged();
      f.SetActiveLayer(0);
    }
    // Cleared so the paste row finds nothing to paste, whatever an earlier test left.
    QGuiApplication::clipboard()->clear();
    dialogs.SaveAnswer = saveAnswer;
    if (!textAnswer.isEmpty()) dialogs.TextAnswer = textAnswer;
    CheckTranslated([&] {
      dialogs.Shown.clear();
      // Trigger takes a C string, hence the Latin-1 conversion of the row's command name.
      f.Actions().Trigger(command.toLatin1().constData());
      return dialogs.Shown;
    });
  }

  // The editor's own dialogs: title, labels, buttons and tool tips.
  void DialogLabels_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("two values") << 0;
    QTest::newRow("which layers") << 1;
    QTest::newRow("text stamp") << 2;
    QTest::newRow("progress") << 3;
    QTest::newRow("brush list") << 4;
    QTest::newRow("print preview of the Print command") << 5;
  }
  void DialogLabels() {
    QFETCH(int, which);
    testing::ScriptedDialogs scripted;
    TRasImageManager manager;
    // Rows 0 to 3 and 5 have their own cases; 4, the brush list, takes the default branch.
    CheckTranslated([&]() -> QStringList {
      switch (which) {
        case 0: {
          TRasValueInputDlg d;
          // Title and captions are set through Tr, so they follow the language like the dialog's
          // own labels.
          d.setWindowTitle(Tr("Settings Size"));
          d.SetCaption1(Tr("Width"));
          d.SetCaption2(Tr("Height"));
          return DialogTexts(d);
        }
        case 1: {
          TAskLayerDlg d;
          d.Setup(Tr("Are you sure to Delete Image(s)?"), Tr("Are you sure to Delete Image(s)?"),
                  Tr("Active Layer"), TrFormat("Selected %1 Images", 2));
          return DialogTexts(d);
        }
        case 2: {
          TTextStampDlg d;
          return DialogTexts(d);
        }
        case 3: {
          TGProgressDlg d;
          return DialogTexts(d);
        }
        case 5: {
          QStringList texts;
          // Preview opens a modal dialog; this zero timer fires inside its event loop, reads the
          // active modal dialog's texts and rejects it so Preview returns. If no dialog is up,
          // texts stays empty and CheckTranslated fails on the empty English list.
          QTimer::singleShot(0, [&texts] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
              texts = DialogTexts(*d);
              d->reject();
            }
          });
          Bitmap picture(20, 10);
          PrintChoice choice;
          QtPrintQuestions(nullptr).Preview(picture, PrintPage{800, 1100, 8.0, 11.0}, choice);
          return texts;
        }
        default: {
          TImageListDlg d(scripted, manager);
          d.setWindowTitle(Tr("Brush List"));
          return DialogTexts(d);
        }
      }
    });
  }

  // The picture dialogs' filter names.
  void PictureFilterNames() {
    CheckTranslated([] {
      QStringList names;
      // Keeps the part before " (", so "PNG (*.png)" gives "PNG" and the untranslated patterns
      // stay out of the comparison.
      for (const QString& f : PictureOpenFilters(true)) names << f.section(" (", 0, 0);
      return names;
    });
  }

  // Help without a browser or viewer says so, in the chosen language,
  // instead of doing nothing; with one, the guide is handed over quietly.
  void HelpWithoutABrowserSaysSo() {
    // A page is written where help looks for the guide, so it has a file to hand over.
    const std::string guide = DataPath() + "Tollvane.htm";
    QFile page(QString::fromStdString(guide));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();
    RecordingDialogs dialogs;
    QWidget host;
    EditorActions actions(&host, &dialogs);
    RegisterHelpCommands(actions, HelpLinks{}, [](const QUrl&) {});
    // Kept so the real opener can be restored at the end.
    const auto before = HelpPageOpener();
    QList<QUrl> opened;
    bool browser = false;
    // Records each address and reports success as browser says.
    HelpPageOpener() = [&](const QUrl& url) {
      opened << url;
      return browser;
    };
    for (const bool withBrowser : {true, false}) {
      browser = withBrowser;
      dialogs.Shown.clear();
      QVERIFY(actions.Trigger("acHelp"));
      QCOMPARE(opened.takeLast(), QUrl::fromLocalFile(QString::fromStdString(guide)));
      // With a browser nothing is shown; without one, a title and a message.
      QCOMPARE(dialogs.Shown.size(), withBrowser ? 0 : 2);
    }
    // Shown still holds the run without a browser, whose message names the guide's path.
    QVERIFY(dialogs.Shown[1].contains(QString::fromStdString(guide)));
    // The loop ended with browser false, so each language pass shows the message that no browser
    // opened.
    CheckTranslated([&] {
      dialogs.Shown.clear();
      actions.Trigger("acHelp");
      return dialogs.Shown;
    });
    HelpPageOpener() = before;
    QFile::remove(QString::fromStdString(guide));
  }

  // The "Languages" menu marks the language in use, and the mark follows a
  // switch from the menu.
  void LanguagesMenuMarksTheCurrentLanguage() {
    TMainForm form(testing::TestFrameServices());
    form.ConfirmClose = false;
    // German is set as the last language before TranslateForm, so the menu is built with it
    // marked.
    t_->FLastLangFile = langFolder_ + "Deutsch.lang";
    t_->TranslateForm(&form, true);
    QMenu* menu = form.findChild<QMenu*>("VixLanguage");
    QVERIFY(menu);
    const auto checked = [menu] {
      QStringList out;
      for (QAction* a : menu->actions())
        if (a->isChecked()) out << PlainCaption(a->text());
      return out;
    };
    QCOMPARE(checked(), QStringList{"Deutsch"});
    for (QAction* a : menu->actions()) QVERIFY(a->isCheckable());
    form.findChild<QAction*>("EnglishDefault")->trigger();
    QCOMPARE(checked(), QStringList{"English"});
    // Triggers every other entry in turn; the check below expects only the last one triggered to
    // stay marked.
    for (QAction* a : menu->actions())
      if (a->text() != "English" && a->text() != "Deutsch") a->trigger();
    QCOMPARE(checked(),
             QStringList{QString::fromUtf8("\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87")});
    // Back to English for any later test.
    UseLanguage(kDefaultLanguageFile);
  }
};

QTEST_MAIN(TranslatedTextsTest)
#include "translated_texts_test.moc"
