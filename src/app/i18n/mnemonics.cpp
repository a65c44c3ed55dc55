#include "app/i18n/mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>

namespace tv::app {

namespace {

constexpr const char* kHookedProperty = "tvMnemonicsHooked";
// The caption before and after a given mnemonic, on the action.
constexpr const char* kGivenProperty = "tvCaptionGiven";
constexpr const char* kLetteredProperty = "tvCaptionLettered";

// Index of the mnemonic's letter in `caption`, -1 for none.
qsizetype MnemonicIndex(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;  // "&&" is a plain ampersand
      continue;
    }
    return caption[i + 1].isSpace() ? -1 : i + 1;
  }
  return -1;
}

bool Usable(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The caption with a mnemonic at a free letter, taken from the starts of
// words first, then from anywhere; a caption without Latin letters gets
// one appended from `spare`.
QString WithMnemonic(const QString& caption, QSet<QChar>& used, const QString& spare) {
  const auto mark = [&](qsizetype i) {
    used.insert(caption[i].toUpper());
    return caption.left(i) + QLatin1Char('&') + caption.mid(i);
  };
  bool anyLatin = false;
  for (int pass = 0; pass < 2; ++pass) {
    for (qsizetype i = 0; i < caption.size(); ++i) {
      const QChar c = caption[i];
      if (!Usable(c)) continue;
      anyLatin = true;
      const bool wordStart = i == 0 || !caption[i - 1].isLetterOrNumber();
      if (pass == 0 && !wordStart) continue;
      if (!used.contains(c.toUpper())) return mark(i);
    }
  }
  if (anyLatin) return caption;  // every letter is taken: the item goes without
  for (QChar c : spare) {
    if (used.contains(c)) continue;
    used.insert(c);
    // Ahead of trailing dots ("...") and spaces, as such captions have it.
    qsizetype end = caption.size();
    while (end > 0 && (caption[end - 1].isSpace() || caption[end - 1] == QLatin1Char('.') ||
                       caption[end - 1] == QChar(0x2026)))
      --end;
    return caption.left(end) + QStringLiteral("(&") + c + QLatin1Char(')') + caption.mid(end);
  }
  return caption;
}

void Assign(const QList<QAction*>& actions, bool titles) {
  static const QString spare = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  QSet<QChar> used;
  QList<QAction*> open;
  for (QAction* a : actions) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const QString text = titles && a->menu() ? a->menu()->title() : a->text();
    if (text.trimmed().isEmpty()) continue;
    const QChar m = MnemonicOf(text);
    if (m.isNull())
      open << a;
    else
      used.insert(m);
  }
  for (QAction* a : open) {
    const QString given = titles && a->menu() ? a->menu()->title() : a->text();
    const QString lettered = WithMnemonic(given, used, spare);
    if (lettered == given) continue;
    if (titles && a->menu())
      a->menu()->setTitle(lettered);
    else
      a->setText(lettered);  // tool buttons show the icon text, which Qt derives without '&'
    a->setProperty(kGivenProperty, given);
    a->setProperty(kLetteredProperty, a->text());
  }
}

}  // namespace

QString PlainCaption(const QString& caption) {
  static const QRegularExpression appended(QStringLiteral("\\(&[^&\\s]\\)"));
  QString s = caption;
  s.remove(appended);
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('&')) {
      if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

QString GivenCaption(const QAction* action) {
  const QString text = action->text();
  return action->property(kLetteredProperty).toString() == text
             ? action->property(kGivenProperty).toString()
             : text;
}

QChar MnemonicOf(const QString& caption) {
  const qsizetype i = MnemonicIndex(caption);
  return i < 0 ? QChar() : caption[i].toUpper();
}

void AssignMnemonics(QMenu* menu) {
  if (menu) Assign(menu->actions(), true);
}

void AssignMnemonics(QMenuBar* bar) {
  if (bar) Assign(bar->actions(), true);
}

void InstallMnemonics(QWidget* window) {
  if (!window) return;
  for (QMenuBar* bar : window->findChildren<QMenuBar*>()) AssignMnemonics(bar);
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    AssignMnemonics(menu);
    if (menu->property(kHookedProperty).toBool()) continue;
    menu->setProperty(kHookedProperty, true);
    // Connected after the menu's own handlers, which fill or hide items.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { AssignMnemonics(menu); });
  }
}

}  // namespace tv::app
