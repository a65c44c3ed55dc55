#include "app/i18n/language_translater.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QTranslator>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "app/i18n/language_walk.h"
#include "app/i18n/mnemonics.h"
#include "app/i18n/tr.h"
#include "engine/diagnostics.h"
#include "engine/settings_store.h"
#include "model/i18n/language_file.h"
#include "model/i18n/language_tools.h"
#include "model/io/file_status.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"

namespace tv::app {

namespace {

constexpr char kSection[] = "TLanguageTranslater";
constexpr char kVersionKey[] = "FLastVersion";

QString QStr(const std::string& s) { return QString::fromStdString(s); }

// Sets a widget's window enabled state back however the block is left.
class DisabledWhile {
 public:
  explicit DisabledWhile(QWidget* w) : w_(w), enabled_(w->isEnabled()) { w_->setEnabled(false); }
  ~DisabledWhile() {
    if (w_) w_->setEnabled(enabled_);
  }
  DisabledWhile(const DisabledWhile&) = delete;
  DisabledWhile& operator=(const DisabledWhile&) = delete;

 private:
  QPointer<QWidget> w_;
  bool enabled_;
};

// Messages, questions, dialog and status texts: one key per English text in
// this section, as the text stands with its line breaks written "\n" and a
// backslash before a first "[", ";" or "#". The file drops blanks at a key's
// ends, so they are matched without them and kept around the translation.
constexpr char kTextsSection[] = "Texts";

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::function<QString(const char*)> TextLookup(const LanguageFile& file) {
  auto texts = std::make_shared<std::unordered_map<std::string, QString>>();
  for (const auto& [key, value] : file.Entries(kTextsSection)) {
    if (value.empty() || value.size() > kMaxLanguageValue) continue;
    (*texts)[LowerAscii(key)] = QStr(value).replace(QLatin1String("\\n"), QLatin1String("\n"));
  }
  if (texts->empty()) return {};
  return [texts](const char* english) -> QString {
    const std::string_view text(english);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    std::string key;
    for (const char c : text.substr(first, last - first + 1)) {
      if (c == '\n')
        key += "\\n";
      else
        key += c;
    }
    // A line that starts with "[" would open a section, one with ";" or "#"
    // is a comment: such a key starts with a backslash.
    if (key[0] == '[' || key[0] == ';' || key[0] == '#') key.insert(0, 1, '\\');
    const auto it = texts->find(LowerAscii(std::move(key)));
    if (it == texts->end()) return {};
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(first)) + it->second +
           QString::fromUtf8(text.data() + last + 1,
                             static_cast<qsizetype>(text.size() - last - 1));
  };
}

TLanguageTranslater* g_current = nullptr;

}  // namespace

TLanguageTranslater* TLanguageTranslater::Current() { return g_current; }

TLanguageTranslater::TLanguageTranslater() {
  g_current = this;
  FLastLangFile = DefaultFile();
  FLastUnitFilePath = AppPath();
  DeveloperMode = DebuggerAttached();
  VersionRecordFile = WorkFolder() + AppName() + "-user.ini";
  CatalogueFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // An upgrade starts in English once: files written for the older forms
  // may name texts that moved.
  const IniSettings record(VersionRecordFile);
  versionFallbackPending_ =
      IsNewerVersion(VersionString(), record.ReadString(kSection, kVersionKey, ""));

  AskOpenFile = [](QWidget* parent, const QString& title, const QString& filter,
                   const QString& startFile) {
    return QFileDialog::getOpenFileName(parent, title, startFile, filter);
  };
  AskYesNo = [](QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QStr(AppName()), question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  ShowMessage = [](QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QStr(AppName()), text);
  };
  OpenInEditor = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

TLanguageTranslater::~TLanguageTranslater() {
  if (g_current == this) g_current = nullptr;
  if (catalogue_ && QCoreApplication::instance())
    QCoreApplication::removeTranslator(catalogue_.get());
}

std::string TLanguageTranslater::DefaultFile() const {
  return LanguageFolder() + kDefaultLanguageFile;
}

void TLanguageTranslater::LoadSettings(const SettingsStore& store) {
  FLastLangFile = store.ReadString(kSection, "FLastLangFile", FLastLangFile);
  FLastUnitFilePath = store.ReadString(kSection, "FLastUnitFilePath", FLastUnitFilePath);
  if (!IsPlainFile(FLastLangFile)) FLastLangFile = DefaultFile();
}

void TLanguageTranslater::SaveSettings(SettingsStore& store) {
  store.WriteString(kSection, "FLastLangFile", FLastLangFile);
  store.WriteString(kSection, "FLastUnitFilePath", FLastUnitFilePath);
  IniSettings record(VersionRecordFile);
  record.WriteString(kSection, kVersionKey, VersionString());
  record.Flush();
}

void TLanguageTranslater::TranslateForm(QWidget* form, bool buildMenu) {
  if (!form) return;
  if (buildMenu) BuildLanguageMenu(form);
  if (DeveloperMode) WriteDefaultFile(form, DefaultFile());
  // Once per run, not per form: a language chosen after the upgrade's
  // first start stays chosen for the print preview too.
  if (versionFallbackPending_) {
    versionFallbackPending_ = false;
    FLastLangFile = DefaultFile();
  }
  ApplyLanguage(form, QStr(FLastLangFile));
  InstallMnemonics(form);  // the language menu, also without a language file
}

std::vector<std::pair<std::string, std::vector<std::string>>> TLanguageTranslater::CollectKeys(
    QWidget* form) {
  LanguageFile scratch;
  WalkResult r = WalkForm(form, scratch, SectionOf(form), WalkMode::Collect);
  return {r.Keys.begin(), r.Keys.end()};
}

void TLanguageTranslater::WriteDefaultFile(QWidget* form, const std::string& path) {
  SetReadOnly(path, false);
  LanguageFile file;
  if (IsPlainFile(path) && !file.Load(path)) {
    // A file we cannot read is not replaced by a partial one.
    SetReadOnly(path, true);
    return;
  }
  file.Write("Application", "ExeName", AppName());
  const std::string section = SectionOf(form);
  // Every section this form writes (its own and its frames') loses the
  // keys the form no longer has.
  LanguageFile scratch;
  WalkResult collected = WalkForm(form, scratch, section, WalkMode::Collect);
  collected.Keys[section];  // the form's own section is pruned even when empty
  for (const auto& [name, keys] : collected.Keys) {
    for (const auto& [key, value] : file.Entries(name)) {
      const bool known = std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
        return QStr(k).compare(QStr(key), Qt::CaseInsensitive) == 0;
      });
      if (!known) file.DeleteKey(name, key);
    }
  }
  file.Write(section, "FormCaption", TrimRightText(form->windowTitle()).toStdString());
  WalkForm(form, file, section, WalkMode::Write);
  file.Save(path);
  // A first translation starts as a copy of the English texts, unless the
  // folder already holds one.
  const std::string folder = LanguageFolder();
  const std::vector<std::string> files = tv::ListLanguageFiles(folder);
  const bool haveTranslation = std::any_of(files.begin(), files.end(), [](const std::string& f) {
    return LowerExtension(f) == ".lang";
  });
  if (!haveTranslation) file.Save(folder + kSuggestedLanguageFile);
  SetReadOnly(path, true);
}

void TLanguageTranslater::ApplyLanguage(QWidget* form, const QString& fileName) {
  if (!form || fileName.isEmpty()) return;
  const std::string path = fileName.toStdString();
  if (!IsPlainFile(path)) return;
  FLastLangFile = path;
  LanguageFile file;
  if (!file.Load(path)) return;
  // Qt's own texts first: tool tips name shortcuts in the new language.
  UseCatalogueFor(path);
  // Then every text the program shows through Tr: messages, questions,
  // dialogs and the status bar (none in the English file: English stays).
  SetTrLookup(TextLookup(file));
  MarkCurrentLanguage(form);
  DisabledWhile disabled(form);
  const std::string section = SectionOf(form);
  // The main window's caption is the program's name and version, which a
  // file written by another version would only make stale.
  if (!qobject_cast<QMainWindow*>(form)) {
    if (const auto caption = file.Value(section, "FormCaption"))
      form->setWindowTitle(QStr(*caption));
  }
  WalkForm(form, file, section, WalkMode::Read);
  // Captions the file gave without a mnemonic get one again.
  InstallMnemonics(form);
}

void TLanguageTranslater::UseCatalogueFor(const std::string& languageFile) {
  if (!QCoreApplication::instance()) return;
  const std::string locale = CatalogueLocale(FileBaseName(languageFile));
  if (locale == catalogueLocale_) return;
  if (catalogue_) {
    QCoreApplication::removeTranslator(catalogue_.get());
    catalogue_.reset();
  }
  catalogueLocale_.clear();
  if (locale.empty()) return;
  auto t = std::make_unique<QTranslator>();
  if (!t->load(QStr("qtbase_" + locale), CatalogueFolder)) return;
  QCoreApplication::installTranslator(t.get());
  catalogue_ = std::move(t);
  catalogueLocale_ = locale;
}

void TLanguageTranslater::SwitchLanguage(QWidget* form, int index) {
  if (!form || index < 0 || index >= LanguageFiles.size()) return;
  {
    DisabledWhile disabled(form);
    ApplyLanguage(form, LanguageFiles[index]);
  }
  if (OnLanguageApplied) OnLanguageApplied(form);
}

}  // namespace tv::app
