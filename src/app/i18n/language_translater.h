// TLanguageTranslater: translates the main form and the print preview from
// the language file the user chose in the "Languages" menu, keeps
// "English.Default" in step with the forms in developer mode, and offers the
// developer tools that keep other language files in step with it.
//
//   language_translater.cpp  settings, TranslateForm, ApplyLanguage, Qt's catalogues
//   language_menu.cpp        the "Languages" menu and the developer tools
//   language_walk.cpp        the component walk (which texts, which keys)
//
// One instance for the life of the editor, created with its other services.
#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTranslator;
class QWidget;

namespace tv {
class SettingsStore;
}

namespace tv::app {

class TLanguageTranslater {
 public:
  TLanguageTranslater();
  ~TLanguageTranslater();
  // The editor's one translator (the latest made), for dialogs built far
  // from the services; nullptr when there is none.
  static TLanguageTranslater* Current();
  TLanguageTranslater(const TLanguageTranslater&) = delete;
  TLanguageTranslater& operator=(const TLanguageTranslater&) = delete;

  // Section "TLanguageTranslater": "FLastLangFile", "FLastUnitFilePath".
  void LoadSettings(const SettingsStore& store);
  // Writes the two keys and records the running version for the fall-back.
  void SaveSettings(SettingsStore& store);

  // The one call a translated form makes once it is built: the "Languages"
  // menu (main form), "English.Default" refreshed (developer mode), the
  // version fall-back, then the form read from the current language file.
  void TranslateForm(QWidget* form, bool buildMenu);
  // Translates one form from one file; nothing when either is missing.
  void ApplyLanguage(QWidget* form, const QString& fileName);
  // Appends the "Languages" menu to the form's menu bar (none: nothing).
  void BuildLanguageMenu(QWidget* form);
  // LanguageFiles := the language files of LanguageFolder.
  void ListLanguageFiles();
  // Developer mode: "English.Default" refreshed from this form (stale keys
  // of its sections removed) and written to `path`.
  void WriteDefaultFile(QWidget* form, const std::string& path);
  // The keys the form's texts would be written under, per section.
  std::vector<std::pair<std::string, std::vector<std::string>>> CollectKeys(QWidget* form);

  // The language switch of the menu: file `index` of LanguageFiles.
  void SwitchLanguage(QWidget* form, int index);

  // ---- state
  std::string FLastLangFile;      // the current language file
  std::string FLastUnitFilePath;  // folder of the last translation database
  QStringList LanguageFiles;      // the menu's files, in menu order
  bool DeveloperMode;             // a debugger is attached
  // Where the running version is recorded per user (the fall-back's record).
  std::string VersionRecordFile;

  // ---- what the developer tools and the switch ask (tests replace them)
  std::function<QString(QWidget* parent, const QString& title, const QString& filter,
                        const QString& startFile)>
      AskOpenFile;
  std::function<bool(QWidget* parent, const QString& question)> AskYesNo;
  std::function<void(QWidget* parent, const QString& text)> ShowMessage;
  std::function<void(const QString& path)> OpenInEditor;
  // After a language switch: forms refresh texts they compute (status, names).
  std::function<void(QWidget* form)> OnLanguageApplied;

  // The Qt catalogue ("de", "zh_TW") installed for the current file; "" none.
  const std::string& CatalogueLocaleInUse() const { return catalogueLocale_; }
  // Folder of Qt's catalogues (qtbase_<locale>.qm); tests point it elsewhere.
  QString CatalogueFolder;

 private:
  void UseCatalogueFor(const std::string& languageFile);
  // Checks the "Languages" item of the current language file (and no other).
  void MarkCurrentLanguage(QWidget* form);
  void UpdateLangClick(QWidget* form);
  void TranslateLangClick(QWidget* form);
  void GetSystemPageCodeClick(QWidget* form);
  std::string DefaultFile() const;

  bool versionFallbackPending_ = false;
  std::string catalogueLocale_;
  std::unique_ptr<QTranslator> catalogue_;
};

}  // namespace tv::app
