// Translation of the main form and the print preview: the shipped language
// files against the forms, a marked round trip over every visible text, the
// reading rules, the "Languages" menu and its live switch, the version
// fall-back, the developer tools and hostile files.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "app/frame/ras_frame.h"
#include "app/i18n/language_translater.h"
#include "app/i18n/language_walk.h"
#include "app/i18n/mnemonics.h"
#include "app/i18n/tr.h"
#include "app/main_form.h"
#include "app/print/print_preview_dlg.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "engine/settings_store.h"
#include "model/document/ras_image_manager.h"
#include "model/i18n/language_file.h"
#include "model/i18n/language_tools.h"
#include "model/i18n/string_operator.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"

using namespace tv;
using namespace tv::app;
namespace fs = std::filesystem;

namespace {

const QString kOpen = QStringLiteral("\u00AB");
const QString kClose = QStringLiteral("\u00BB");

QString Marked(const QString& s) { return kOpen + s + kClose; }
bool IsMarked(const QString& s) {
  const QString t = s.trimmed();
  return t.startsWith(kOpen) && t.endsWith(kClose);
}

std::string ShippedFolder() { return std::string(TOLLVANE_SOURCE_DIR) + "/data/Languages/"; }

// Every text a person sees on a form, gathered without the walk: captions of
// actions and menus, labels, buttons, group boxes, radio items and tabs.
// Data rather than texts is left out: the status bar, texts without a
// letter, and menus whose items are files, brushes or tutorials.
struct VisibleText {
  QString Where;
  QString Text;
};

// Menus whose items are files, brushes or tutorials (their titles are texts).
bool IsDataMenu(const QMenu* m) {
  static const std::set<QString> names = {"mnuRecent", "mnuBrushes", "mnuTutorials"};
  for (const QObject* o = m; o; o = o->parent())
    if (names.count(o->objectName())) return true;
  return names.count(m->menuAction()->objectName()) > 0;
}

bool HasLetter(const QString& s) {
  for (const QChar c : s)
    if (c.isLetter()) return true;
  return false;
}

void AddText(std::vector<VisibleText>& out, const QObject* o, const QString& text) {
  const QString t = TrimRightText(text);
  // One character is a symbol ("V" for all shown, "X" for none), not a word.
  if (t.size() < 2 || !HasLetter(t)) return;
  out.push_back(
      {QString::fromLatin1(o->metaObject()->className()) + " '" + o->objectName() + "'", t});
}

bool InsideStatusBar(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (qobject_cast<const QStatusBar*>(w)) return true;
  return false;
}

void GatherMenu(std::vector<VisibleText>& out, QMenu* m, std::set<QMenu*>& seen) {
  if (!seen.insert(m).second) return;
  AddText(out, m->menuAction(), m->title());
  if (IsDataMenu(m)) return;
  for (QAction* a : m->actions()) {
    if (a->menu()) {
      GatherMenu(out, a->menu(), seen);
    } else if (!a->isSeparator() && !a->property(kFixedTextProperty).toBool() &&
               !a->objectName().startsWith("gHistryFiles")) {
      AddText(out, a, a->text());
    }
  }
}

std::vector<VisibleText> GatherTexts(QWidget* form) {
  std::vector<VisibleText> out;
  std::set<QMenu*> seen;
  if (auto* bar = form->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    for (QAction* a : bar->actions())
      if (a->menu()) GatherMenu(out, a->menu(), seen);
  }
  for (QMenu* m : form->findChildren<QMenu*>()) GatherMenu(out, m, seen);
  for (QAction* a : form->findChildren<QAction*>()) {
    if (a->menu() || a->isSeparator() || a->property(kFixedTextProperty).toBool()) continue;
    if (a->objectName().startsWith("gHistryFiles") || a->objectName().startsWith("qt_")) continue;
    bool inDataMenu = false;
    for (QObject* w : a->associatedObjects())
      if (auto* m = qobject_cast<QMenu*>(w); m && IsDataMenu(m)) inDataMenu = true;
    if (inDataMenu) continue;
    AddText(out, a, a->text());
    if (!a->property(kComputedHintProperty).toBool()) AddText(out, a, a->statusTip());
  }
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (InsideStatusBar(w) || w->objectName().startsWith("qt_")) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) AddText(out, l, l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      AddText(out, b, b->text());
      auto* tool = qobject_cast<QToolButton*>(b);
      if (!tool || !tool->defaultAction()) AddText(out, b, b->toolTip());
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) AddText(out, g, g->title());
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) AddText(out, t, t->tabText(i));
  }
  return out;
}

void WriteText(const std::string& path, const std::string& text) {
  SetReadOnly(path, false);
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

QAction* Action(QWidget* form, const char* name) {
  return form->findChild<QAction*>(QString::fromLatin1(name));
}

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::string exeDir_;
  std::unique_ptr<TLanguageTranslater> translator_;
  TLanguageTranslater* t_ = nullptr;

  std::string LangFolder() const { return exeDir_ + "Languages/"; }

  std::unique_ptr<TMainForm> MakeMainForm() {
    auto form = std::make_unique<TMainForm>(testing::TestFrameServices());
    form->ConfirmClose = false;
    FrameStartup s;
    s.SamplePath = sample_;
    s.RunCommandLine = [](TRasImageManager&, const std::vector<std::string>&, TRasImageList&,
                          TColor, const CommandLineMessageSink&) { return CommandLineOutcome{}; };
    StartFrame(*form->RasFrame(), s);
    return form;
  }

  // A fresh language folder holding the shipped files.
  void ResetLanguageFolder() {
    std::error_code ec;
    fs::remove_all(LangFolder(), ec);
    fs::create_directories(LangFolder());
    for (const auto& e : fs::directory_iterator(ShippedFolder()))
      fs::copy_file(e.path(), LangFolder() + e.path().filename().string());
    for (const auto& e : fs::directory_iterator(LangFolder()))
      SetReadOnly(e.path().string(), false);
  }

  // English.Default as the program writes it in developer mode.
  std::string GenerateDefault() {
    const std::string path = LangFolder() + kDefaultLanguageFile;
    std::error_code ec;
    fs::remove(path, ec);
    t_->DeveloperMode = true;
    {
      auto form = MakeMainForm();
      t_->TranslateForm(form.get(), true);
    }
    { TPrintPreviewDlg preview(nullptr, t_); }  // translated at creation
    t_->DeveloperMode = false;
    return path;
  }

 private slots:
  void initTestCase() {
    exeDir_ = dir_.path().toStdString() + "/bin/";
    fs::create_directories(exeDir_);
    SetExecutablePathForTesting(exeDir_ + "tollvane");
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    translator_ = std::make_unique<TLanguageTranslater>();
    t_ = translator_.get();
    sample_ = testing::WriteSampleProject(dir_);
    QVERIFY(!sample_.empty());
  }
  void init() {
    ResetLanguageFolder();
    t_->FLastLangFile = LangFolder() + kDefaultLanguageFile;
    t_->DeveloperMode = false;
    SetTrLookup({});  // the texts of a language an earlier case chose go too
  }
  void cleanupTestCase() {
    t_ = nullptr;
    translator_.reset();
  }

  // The shipped "English.Default" is what developer mode writes from the
  // forms today; a widget added without updating it fails here. The
  // generated file is left beside the tests for copying into data/.
  void ShippedDefaultMatchesForms() {
    const std::string generated = GenerateDefault();
    LanguageFile now, shipped;
    QVERIFY(now.Load(generated));
    QVERIFY(shipped.Load(ShippedFolder() + kDefaultLanguageFile));
    const std::string keep = std::string(TOLLVANE_BINARY_DIR) + "/English.Default.generated";
    now.Save(keep);
    QStringList differences;
    for (const std::string& section : now.Sections()) {
      for (const auto& [key, value] : now.Entries(section)) {
        if (section == "Application" || (section == "TMainForm" && key == "FormCaption")) continue;
        const auto old = shipped.Value(section, key);
        if (!old)
          differences << QString::fromStdString("new " + section + "/" + key);
        else if (*old != value)
          differences << QString::fromStdString("changed " + section + "/" + key);
      }
    }
    for (const std::string& section : shipped.Sections())
      for (const auto& [key, value] : shipped.Entries(section))
        if (!now.HasKey(section, key))
          differences << QString::fromStdString("gone " + section + "/" + key);
    if (!differences.isEmpty())
      QFAIL(qPrintable("data/Languages/English.Default is out of date (generated: " +
                       QString::fromStdString(keep) + "):\n" + differences.join('\n')));
  }

  // Every key mapped to a marked text: afterwards no caption, hint, tab or
  // radio item of either form is left unmarked.
  void MarkedRoundTripReachesEveryText() {
    LanguageFile def, marked;
    QVERIFY(def.Load(GenerateDefault()));
    for (const std::string& section : def.Sections())
      for (const auto& [key, value] : def.Entries(section))
        marked.Write(section, key, Marked(QString::fromStdString(value)).toStdString());
    const std::string path = LangFolder() + "Marked.lang";
    QVERIFY(marked.Save(path));
    t_->FLastLangFile = path;
    auto form = MakeMainForm();
    t_->TranslateForm(form.get(), true);
    TPrintPreviewDlg preview(nullptr, t_);
    QVERIFY(IsMarked(preview.windowTitle()));
    QStringList unmarked;
    for (QWidget* w : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(&preview)})
      for (const VisibleText& v : GatherTexts(w))
        if (!IsMarked(v.Text)) unmarked << v.Where + ": " + v.Text;
    unmarked.removeDuplicates();
    if (!unmarked.isEmpty()) QFAIL(qPrintable("not translated:\n" + unmarked.join('\n')));
    // The main window keeps its own title (the project's name and the program's).
    QCOMPARE(form->windowTitle(), form->TitleText());
  }

  // The reading rules, each on a small file: a missing key leaves the text,
  // one radio item alone, the frame's own section wins, menu captions get
  // ten spaces, hints rebuild the tool tip with its shortcut, pages and tabs.
  void ReadingRules() {
    const std::string path = LangFolder() + "Rules.lang";
    WriteText(path,
              "\xEF\xBB\xBF[TMainForm]\n"
              "acZoomIn=Open File   \n"
              "acZoomInHint=Hineinzoomen\n"
              "acZoomOut=FromForm\n"
              "acHomeAll=OnlyForm\n"
              "tsAllLayers=Alle Ebenen\n"
              "tcActLyrTab1=Maske\n"
              "[TRasFrame]\n"
              "acZoomOut=FromFrame\n"
              "[TPrintPreviewDlg]\n"
              "rdgpPrintSizeItems2=Prozent\n"
              "CancelBtn=\n");
    auto form = MakeMainForm();
    const QString actualSize = Action(form.get(), "acActualSize")->text();
    t_->ApplyLanguage(form.get(), QString::fromStdString(path));
    QAction* zoomIn = Action(form.get(), "acZoomIn");
    // The menus give a caption without a mnemonic one of its letters.
    QCOMPARE(PlainCaption(zoomIn->text()), QString("Open File") + QString(10, ' '));
    QVERIFY(!MnemonicOf(zoomIn->text()).isNull());
    QCOMPARE(zoomIn->iconText(), QString("Open File"));
    QCOMPARE(zoomIn->statusTip(), QString("Hineinzoomen"));
    QVERIFY(zoomIn->toolTip().startsWith("Hineinzoomen ("));
    QCOMPARE(zoomIn->toolTip(),
             "Hineinzoomen (" + zoomIn->shortcut().toString(QKeySequence::NativeText) + ")");
    QCOMPARE(PlainCaption(TrimRightText(Action(form.get(), "acZoomOut")->text())),
             QString("FromFrame"));
    QCOMPARE(PlainCaption(TrimRightText(Action(form.get(), "acHomeAll")->text())),
             QString("OnlyForm"));
    QCOMPARE(Action(form.get(), "acActualSize")->text(), actualSize);
    auto* pages = form->findChild<QTabWidget*>("pgRas");
    QCOMPARE(pages->tabText(0), QString("Alle Ebenen"));
    QCOMPARE(pages->tabText(1), QString("Active Layer"));
    auto* tabs = form->findChild<QTabBar*>("tcActLyr");
    QCOMPARE(tabs->tabText(0), QString("Image"));
    QCOMPARE(tabs->tabText(1), QString("Maske"));
    QCOMPARE(t_->FLastLangFile, path);

    t_->FLastLangFile = path;
    TPrintPreviewDlg preview(nullptr, t_);
    const QList<QAbstractButton*> items =
        preview.findChild<QGroupBox*>("rdgpPrintSize")->findChild<QButtonGroup*>()->buttons();
    QCOMPARE(items.size(), 4);
    const QStringList expected = {"Fit To Page", "Original Size", "Prozent", "Step_Repeat"};
    for (int i = 0; i < 4; ++i) QCOMPARE(items[i]->text(), expected[i]);
    QCOMPARE(preview.findChild<QGroupBox*>("rdgpPrintSize")->title(), QString("Print Size"));
    QCOMPARE(preview.windowTitle(), QString("Print Preview"));
    // An empty value empties the text.
    QCOMPARE(preview.findChild<QAbstractButton*>("CancelBtn")->text(), QString());
  }

  // The menu offers the language files (backups not), its items switch the
  // whole window at once, and the choice outlives a restart.
  void LanguagesMenuSwitchesLiveAndPersists() {
    WriteText(LangFolder() + "Deutsch.lang.bak", "[TMainForm]\n");
    WriteText(LangFolder() + "Deutsch.langBkup@12_15_26_10_00_00", "[TMainForm]\n");
    WriteText(LangFolder() + "notes.txt", "");
    auto form = MakeMainForm();
    t_->TranslateForm(form.get(), true);
    QMenu* menu = form->findChild<QMenu*>("VixLanguage");
    QVERIFY(menu);
    QCOMPARE(PlainCaption(menu->title()), QString("Languages"));
    QStringList captions;
    for (QAction* a : menu->actions()) captions << PlainCaption(a->text());
    QCOMPARE(captions, (QStringList{"Deutsch", "English", QString::fromUtf8("繁體中文")}));
    QVERIFY(!Action(form.get(), "UpdateLang"));  // developer mode only

    LanguageFile de;
    QVERIFY(de.Load(LangFolder() + "Deutsch.lang"));
    const QString germanZoom = QString::fromStdString(de.Read("TRasFrame", "acZoomIn", ""));
    QVERIFY(!germanZoom.isEmpty() && germanZoom != "Zoom In");
    Action(form.get(), "Deutschlang")->trigger();
    QCOMPARE(PlainCaption(TrimRightText(Action(form.get(), "acZoomIn")->text())), germanZoom);
    QCOMPARE(PlainCaption(TrimRightText(menu->title())),
             PlainCaption(QString::fromStdString(de.Read("TMainForm", "VixLanguage", ""))));
    QVERIFY(form->isEnabled());
    QCOMPARE(t_->FLastLangFile, LangFolder() + "Deutsch.lang");
    QCOMPARE(t_->CatalogueLocaleInUse(), std::string("de"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));

    // Restart: the settings written at exit bring German back.
    IniSettings store(dir_.path().toStdString() + "/restart.ini");
    t_->SaveSettings(store);
    {
      TLanguageTranslater next;
      next.LoadSettings(store);
      QCOMPARE(next.FLastLangFile, LangFolder() + "Deutsch.lang");
      auto again = MakeMainForm();
      next.TranslateForm(again.get(), true);
      QCOMPARE(PlainCaption(TrimRightText(Action(again.get(), "acZoomIn")->text())), germanZoom);
    }

    // And back to English, live.
    Action(form.get(), "EnglishDefault")->trigger();
    QCOMPARE(PlainCaption(TrimRightText(Action(form.get(), "acZoomIn")->text())),
             QString("Zoom In"));
    QCOMPARE(t_->CatalogueLocaleInUse(), std::string());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
  }

  // After an upgrade the first start is in English; the record's versions
  // compare as numbers without their dots.
  void VersionFallback() {
    const struct {
      const char* recorded;  // nullptr: no record yet
      bool english;
    } cases[] = {{nullptr, false},
                 {"0.1.0.0", true},    // 100 < 101
                 {"0.1.0.1", false},   // the same version
                 {"0.0.99.0", false},  // 9900 counts as newer than 0.1.0.1 (101)
                 {"junk", false}};
    const std::string record = WorkFolder() + AppName() + "-user.ini";
    for (const auto& c : cases) {
      std::error_code ec;
      fs::remove(record, ec);
      if (c.recorded)
        WriteText(record, std::string("[TLanguageTranslater]\nFLastVersion=") + c.recorded + "\n");
      TLanguageTranslater tr;
      tr.FLastLangFile = LangFolder() + "Deutsch.lang";
      auto form = MakeMainForm();
      tr.TranslateForm(form.get(), true);
      const std::string expected =
          c.english ? LangFolder() + kDefaultLanguageFile : LangFolder() + "Deutsch.lang";
      QVERIFY2(tr.FLastLangFile == expected, c.recorded ? c.recorded : "none");
      // A language chosen after the fall-back holds for the print preview too.
      tr.FLastLangFile = LangFolder() + "Deutsch.lang";
      TPrintPreviewDlg preview(nullptr, t_);
      tr.TranslateForm(&preview, false);
      QCOMPARE(tr.FLastLangFile, LangFolder() + "Deutsch.lang");
      IniSettings store(dir_.path().toStdString() + "/version.ini");
      tr.SaveSettings(store);
      QCOMPARE(IniSettings(record).ReadString("TLanguageTranslater", "FLastVersion", ""),
               VersionString());
    }
  }

  // Developer mode rewrites English.Default from the forms: stale keys of the
  // sections the form writes go, other sections stay, and the file is left
  // read-only; a folder without translations gets a first copy to work on.
  void DeveloperModeRefreshesDefault() {
    const std::string path = LangFolder() + kDefaultLanguageFile;
    WriteText(path, "[TMainForm]\nStale=x\nacZoomIn=Old\n[TRasFrame]\nOldKey=y\n[Other]\nKeep=z\n");
    for (const char* f : {"Deutsch.lang", "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87.lang"})
      fs::remove(LangFolder() + f);
    t_->DeveloperMode = true;
    auto form = MakeMainForm();
    t_->TranslateForm(form.get(), true);
    t_->DeveloperMode = false;
    LanguageFile f;
    QVERIFY(f.Load(path));
    QVERIFY(!f.HasKey("TMainForm", "Stale"));
    QVERIFY(!f.HasKey("TRasFrame", "OldKey"));
    QCOMPARE(f.Read("Other", "Keep", ""), std::string("z"));
    QCOMPARE(f.Read("TMainForm", "acZoomIn", ""), std::string("Zoom In"));
    QCOMPARE(f.Read("TRasFrame", "acZoomIn", ""), std::string("Zoom In"));
    QCOMPARE(f.Read("Application", "ExeName", ""), std::string("tollvane"));
    QCOMPARE(f.Read("TMainForm", "FormCaption", ""),
             TrimRightText(form->TitleText()).toStdString());
    QVERIFY(IsReadOnly(path));
    QVERIFY(fs::exists(LangFolder() + kSuggestedLanguageFile));
    // The developer items follow the languages, in their order.
    QStringList names;
    for (QAction* a : form->findChild<QMenu*>("VixLanguage")->actions()) names << a->objectName();
    QCOMPARE(names, (QStringList{"EnglishDefault", "VixLanguage2", "UpdateLang", "TranslateLang",
                                 "VixLanguage5", "GetSystemPageCode", "DeleteEnglishDefault"}));
  }

  // The developer tools from the menu, answered through the translator's hooks.
  void DeveloperTools() {
    t_->DeveloperMode = true;
    auto form = MakeMainForm();
    t_->TranslateForm(form.get(), true);
    t_->DeveloperMode = false;
    const std::string lang = LangFolder() + "Test.lang";
    WriteText(lang, "[TMainForm]\nacZoomIn=Open Zoom\nGone=x\n[Obsolete]\nk=v\n");
    QStringList asked, questions, opened, shown;
    std::deque<QString> answers;
    t_->AskOpenFile = [&](QWidget*, const QString& title, const QString& filter,
                          const QString& start) {
      asked << title + "|" + filter + "|" + start;
      const QString a = answers.front();
      answers.pop_front();
      return a;
    };
    t_->AskYesNo = [&](QWidget*, const QString& q) {
      questions << q;
      return true;
    };
    t_->OpenInEditor = [&](const QString& p) { opened << p; };
    t_->ShowMessage = [&](QWidget*, const QString& text) { shown << text; };

    LanguageFile def;
    QVERIFY(def.Load(LangFolder() + kDefaultLanguageFile));
    int expectedAdded = 0;
    for (const std::string& section : def.Sections())
      for (const auto& [key, value] : def.Entries(section))
        expectedAdded += !value.empty() && !(section == "TMainForm" && key == "acZoomIn");
    answers = {QString::fromStdString(lang)};
    Action(form.get(), "UpdateLang")->trigger();
    QCOMPARE(asked.takeFirst(),
             "Open Non-Default Language File|Non-Default Language File (*.lang)|" +
                 QString::fromStdString(LangFolder()));
    QCOMPARE(questions.takeFirst(), QString("%1 were Added into %2. View File?")
                                        .arg(expectedAdded)
                                        .arg(QString::fromStdString(lang)));
    QCOMPARE(opened.takeFirst(), QString::fromStdString(lang));
    LanguageFile updated;
    QVERIFY(updated.Load(lang));
    QCOMPARE(updated.Read("TMainForm", "acZoomIn", ""), std::string("Open Zoom"));
    QVERIFY(!updated.HasKey("TMainForm", "Gone"));
    QVERIFY(!updated.HasSection("Obsolete"));

    const std::string db = dir_.path().toStdString() + "/db/Words.DTB";
    fs::create_directories(dir_.path().toStdString() + "/db");
    WriteText(db, "[Translation]\nOpen=\xE6\x89\x93\xE9\x96\x8B\n");
    answers = {QString::fromStdString(db), QString::fromStdString(lang)};
    Action(form.get(), "TranslateLang")->trigger();
    QCOMPARE(asked.takeFirst().section('|', 0, 1),
             QString("Open Translation DataBase File|DataBase File (*.DTB)"));
    QCOMPARE(asked.takeFirst(),
             "Open Non-Default Language File|Non-Default Language File(*.lang)|" +
                 QString::fromStdString(LangFolder() + kSuggestedLanguageFile));
    QCOMPARE(t_->FLastUnitFilePath, dir_.path().toStdString() + "/db/");
    QVERIFY(questions.takeFirst().startsWith(QString::fromStdString(lang) + " was trnslated, "));
    LanguageFile translated;
    QVERIFY(translated.Load(lang));
    QCOMPARE(translated.Read("TMainForm", "acZoomIn", ""),
             std::string("\xE6\x89\x93\xE9\x96\x8BZoom"));

    Action(form.get(), "GetSystemPageCode")->trigger();
    QCOMPARE(shown, QStringList{QString::fromStdString(CodeSetText(CurrentCodeSet()))});
    const std::string before = ReadText(lang);
    Action(form.get(), "DeleteEnglishDefault")->trigger();
    QCOMPARE(ReadText(lang), before);
    QVERIFY(fs::exists(LangFolder() + kDefaultLanguageFile));
  }

  // Junk, a 10 MB line and a 10 MB caption leave the forms as they were.
  void HostileFilesAreHarmless() {
    std::string junk;
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i) junk += static_cast<char>(rng() % 256);
    const std::string big(10 << 20, 'A');
    const struct {
      const char* name;
      std::string text;
    } files[] = {
        {"Junk.lang", junk},
        {"Line.lang", "[TMainForm]\n" + big + "\nacZoomOut=Kept\n"},
        {"Caption.lang",
         "[TMainForm]\nacZoomIn=" + big + "\n[TPrintPreviewDlg]\nOKBtn=" + big + "\n"},
        {"Sections.lang", std::string(1 << 20, '[') + "\n" + std::string(1 << 20, '=') + "\n"}};
    auto form = MakeMainForm();
    for (const auto& f : files) {
      const std::string path = LangFolder() + f.name;
      WriteText(path, f.text);
      t_->ApplyLanguage(form.get(), QString::fromStdString(path));
      QCOMPARE(PlainCaption(Action(form.get(), "acZoomIn")->text()), QString("Zoom In"));
      t_->FLastLangFile = path;
      TPrintPreviewDlg preview(nullptr, t_);
      QCOMPARE(preview.findChild<QAbstractButton*>("OKBtn")->text(), QString("Print..."));
    }
    QCOMPARE(PlainCaption(TrimRightText(Action(form.get(), "acZoomOut")->text())), QString("Kept"));
  }

  // With the longer German texts and with Chinese, every caption on both
  // forms keeps at least the width its text needs, at 1024 x 700 too.
  // TOLLVANE_SCREENSHOT_DIR keeps pictures of both forms in each language.
  void TranslatedFormsAreNotClipped() {
    const QString shots = qEnvironmentVariable("TOLLVANE_SCREENSHOT_DIR");
    const struct {
      const char* file;
      const char* tag;
    } langs[] = {{"Deutsch.lang", "de"},
                 {"\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87.lang", "zh_TW"}};
    for (const auto& l : langs) {
      t_->FLastLangFile = LangFolder() + l.file;
      auto form = MakeMainForm();
      t_->TranslateForm(form.get(), true);
      form->resize(1024, 700);
      form->show();
      QVERIFY(QTest::qWaitForWindowExposed(form.get()));
      TPrintPreviewDlg preview(nullptr, t_);
      preview.show();
      QVERIFY(QTest::qWaitForWindowExposed(&preview));
      QCoreApplication::processEvents();
      QStringList clipped;
      for (QWidget* top : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(&preview)}) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
          if (!w->isVisible() || InsideStatusBar(w) || w->objectName().startsWith("qt_")) continue;
          const bool texted = (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->wordWrap()) ||
                              qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w);
          if (texted && w->width() < w->minimumSizeHint().width())
            clipped << QString("%1 '%2': %3 < %4")
                           .arg(w->metaObject()->className(), w->objectName())
                           .arg(w->width())
                           .arg(w->minimumSizeHint().width());
        }
      }
      if (!shots.isEmpty()) {
        form->grab().save(shots + "/language-main-" + l.tag + ".png");
        preview.grab().save(shots + "/language-preview-" + l.tag + ".png");
        QMenu* display = form->findChild<QMenu*>("mnuDisplay");
        display->popup(form->mapToGlobal(QPoint(100, 30)));
        QVERIFY(QTest::qWaitForWindowExposed(display));
        display->grab().save(shots + "/language-menu-" + l.tag + ".png");
        display->hide();
      }
      if (!clipped.isEmpty()) QFAIL(qPrintable(QString(l.tag) + ":\n" + clipped.join('\n')));
    }
  }

  // The shipped translations hold every key of English.Default with a text,
  // and nothing else but their texts of messages and dialogs: the update
  // tool finds nothing to add to them.
  void ShippedTranslationsAreComplete() {
    LanguageFile def;
    QVERIFY(def.Load(ShippedFolder() + kDefaultLanguageFile));
    for (const char* name :
         {"Deutsch.lang", "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87.lang"}) {
      const std::string path = LangFolder() + name;
      LanguageFile lang;
      QVERIFY2(lang.Load(path), name);
      QStringList problems;
      for (const std::string& section : def.Sections()) {
        for (const auto& [key, value] : def.Entries(section)) {
          const std::string text = lang.Read(section, key, "");
          if (text.empty()) problems << QString::fromStdString("missing " + section + "/" + key);
          // Traditional Chinese: every English word has become Chinese.
          const QString q = QString::fromStdString(text);
          const bool chinese =
              std::any_of(q.begin(), q.end(), [](QChar c) { return c.unicode() >= 0x3000; });
          if (name[0] != 'D' && section != "Application" &&
              !(section == "TMainForm" && key == "FormCaption") &&
              QString::fromStdString(value).count(QRegularExpression("[A-Za-z]")) >= 2 && !chinese)
            problems << QString::fromStdString("English left in " + section + "/" + key + ": " +
                                               text);
        }
      }
      // [Texts] is keyed by the English texts themselves, not by the forms.
      for (const std::string& section : lang.Sections())
        for (const auto& [key, value] : lang.Entries(section))
          if (section != "Texts" && !def.HasKey(section, key))
            problems << QString::fromStdString("extra " + section + "/" + key);
      if (!problems.isEmpty()) QFAIL(qPrintable(QString(name) + ":\n" + problems.join('\n')));
      QCOMPARE(UpdateLanguageFile(LangFolder() + kDefaultLanguageFile, path), 0);
    }
  }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
