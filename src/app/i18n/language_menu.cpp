// The "Languages" menu and the developer tools behind it.
#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <ctime>
#include <set>

#include "app/i18n/language_translater.h"
#include "app/i18n/language_walk.h"
#include "app/i18n/tr.h"
#include "model/i18n/language_tools.h"
#include "model/i18n/string_operator.h"
#include "model/shell/app_info.h"

namespace tv::app {

namespace {

QString QStr(const std::string& s) { return QString::fromStdString(s); }

// The object name is the key the language walk files the caption under; the tag in data is, for
// language items, the index into LanguageFiles that MarkCurrentLanguage reads back.
QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, int tag) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  a->setData(tag);
  return a;
}

}  // namespace

void TLanguageTranslater::ListLanguageFiles() {
  // Cleared first, so a rebuild lists only what the folders hold now; this order is the menu
  // order, and each item's tag indexes it.
  LanguageFiles.clear();
  for (const std::string& path : tv::ListLanguageFiles(LanguageFolder(), ShippedLanguageFolder()))
    LanguageFiles << QStr(path);
}

void TLanguageTranslater::BuildLanguageMenu(QWidget* form) {
  if (!form) return;
  // Only a menu bar that is a direct child of the form counts; without one the form gets no menu
  // and LanguageFiles is left as it was.
  auto* bar = form->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (!bar) return;
  ListLanguageFiles();
  // A form translated twice keeps one menu.
  if (QMenu* old = bar->findChild<QMenu*>(QStringLiteral("VixLanguage"))) {
    bar->removeAction(old->menuAction());
    old->deleteLater();
  }
  QMenu* menu = bar->addMenu(Tr("Languages"));
  menu->setObjectName(QStringLiteral("VixLanguage"));
  menu->menuAction()->setObjectName(QStringLiteral("VixLanguage"));
  // Exclusive, so checking one language unchecks the one marked before.
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  std::set<QString> names;
  for (int j = 0; j < LanguageFiles.size(); ++j) {
    // Names that lose their difference with the dots and spaces stay apart.
    QString name = QStr(LanguageItemName(LanguageFiles[j].toStdString()));
    while (!names.insert(name).second) name += QLatin1Char('_');
    QAction* item = AddItem(menu, name, QFileInfo(LanguageFiles[j]).completeBaseName(), j);
    // The caption is the file's name, the language's own word for itself.
    item->setProperty(kFixedTextProperty, true);
    // The language in use carries the mark; choosing one moves it there.
    item->setCheckable(true);
    item->setActionGroup(group);
    // The item is the connection's context, so the switch goes away with the item; the captured
    // index is the file's place in LanguageFiles when the menu was built.
    QObject::connect(item, &QAction::triggered, item, [this, form, j] { SwitchLanguage(form, j); });
  }
  MarkCurrentLanguage(form);
  if (!DeveloperMode) return;
  // Tools are tagged past every language index: with three files n is 4, the tools get 5, 6, 8 and
  // 9 and the separators are named "VixLanguage4" and "VixLanguage7"; the tool items are not
  // checkable, so MarkCurrentLanguage passes over them.
  const int n = static_cast<int>(LanguageFiles.size()) + 1;
  menu->addSeparator()->setObjectName(QStringLiteral("VixLanguage%1").arg(n));
  QObject::connect(AddItem(menu, "UpdateLang", Tr("Update Language"), n + 1), &QAction::triggered,
                   menu, [this, form] { UpdateLangClick(form); });
  QObject::connect(AddItem(menu, "TranslateLang", Tr("Translate Language"), n + 2),
                   &QAction::triggered, menu, [this, form] { TranslateLangClick(form); });
  menu->addSeparator()->setObjectName(QStringLiteral("VixLanguage%1").arg(n + 3));
  QObject::connect(AddItem(menu, "GetSystemPageCode", Tr("Get Current Language"), n + 4),
                   &QAction::triggered, menu, [this, form] { GetSystemPageCodeClick(form); });
  // Kept for the files that name it; choosing it does nothing.
  AddItem(menu, "DeleteEnglishDefault", Tr("Delete Default English Language File"), n + 5);
}

void TLanguageTranslater::MarkCurrentLanguage(QWidget* form) {
  auto* bar = form ? form->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  QMenu* menu = bar ? bar->findChild<QMenu*>(QStringLiteral("VixLanguage")) : nullptr;
  if (!menu) return;
  // Canonical paths make two spellings of one file match; a current file that does not exist gives
  // an empty path, and then no item is checked.
  const QString current = QFileInfo(QStr(FLastLangFile)).canonicalFilePath();
  for (QAction* item : menu->actions()) {
    if (!item->isCheckable()) continue;
    const int j = item->data().toInt();
    item->setChecked(j >= 0 && j < LanguageFiles.size() && !current.isEmpty() &&
                     QFileInfo(LanguageFiles[j]).canonicalFilePath() == current);
  }
}

void TLanguageTranslater::UpdateLangClick(QWidget* form) {
  const QString folder = QStr(LanguageFolder());
  const QString langFile = AskOpenFile(form, Tr("Open Non-Default Language File"),
                                       Tr("Non-Default Language File (*.lang)"), folder);
  // An empty name means the dialog was cancelled: nothing is changed.
  if (langFile.isEmpty()) return;
  const int added =
      UpdateLanguageFile(LanguageFolder() + kDefaultLanguageFile, langFile.toStdString());
  if (AskYesNo(form, TrFormat("%1 were Added into %2. View File?", added, langFile)))
    OpenInEditor(langFile);
}

void TLanguageTranslater::TranslateLangClick(QWidget* form) {
  const QString database = AskOpenFile(form, Tr("Open Translation DataBase File"),
                                       Tr("DataBase File (*.DTB)"), QStr(FLastUnitFilePath));
  if (database.isEmpty()) return;
  // The database's folder is kept with a trailing slash as the next dialog's start, even when the
  // second dialog is then cancelled.
  FLastUnitFilePath = QFileInfo(database).absolutePath().toStdString() + "/";
  const std::string folder = LanguageFolder();
  const QString langFile =
      AskOpenFile(form, Tr("Open Non-Default Language File"),
                  Tr("Non-Default Language File(*.lang)"), QStr(folder + kSuggestedLanguageFile));
  if (langFile.isEmpty()) return;
  const int count =
      TranslateLanguageFile(database.toStdString(), langFile.toStdString(), std::time(nullptr));
  if (AskYesNo(form, TrFormat("%1 was trnslated, %2 Translated. View File?", langFile, count)))
    OpenInEditor(langFile);
}

void TLanguageTranslater::GetSystemPageCodeClick(QWidget* form) {
  // The code set's text is shown in a plain message; no question is asked.
  ShowMessage(form, QStr(CodeSetText(CurrentCodeSet())));
}

}  // namespace tv::app
