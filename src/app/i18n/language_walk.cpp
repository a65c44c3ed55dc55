#include "app/i18n/language_walk.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <optional>
#include <set>

#include "app/i18n/mnemonics.h"
#include "model/i18n/language_file.h"

namespace tv::app {

namespace {

constexpr const char* kFrameClasses[] = {"TRasFrame", "TRasListBoxFrame"};
// Items whose captions are data: the recent-files entries.
constexpr const char* kGeneratedPrefixes[] = {"gHistryFiles"};

std::string Str(const QString& s) { return s.toStdString(); }

// The tool tip Qt makes up from a caption when none was set.
QString AutoToolTip(const QString& text) {
  QString s = text;
  s.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  s.remove(QLatin1Char('&'));
  s.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  s.remove(QLatin1String("..."));
  s.replace(QChar(0x2026), QString());
  return s.trimmed();
}

class Walker {
 public:
  Walker(LanguageFile& file, std::string section, WalkMode mode)
      : file_(file), section_(std::move(section)), mode_(mode) {}

  void VisitChildren(QObject* o) {
    for (QObject* child : o->children()) Visit(child);
  }

  WalkResult Result() { return std::move(result_); }

 private:
  static bool Skipped(const QObject* o) {
    const QString name = o->objectName();
    if (name.startsWith(QLatin1String("qt_"))) return true;
    if (o->property(kFixedTextProperty).toBool()) return true;
    for (const char* prefix : kGeneratedPrefixes)
      if (name.startsWith(QLatin1String(prefix))) return true;
    return false;
  }

  void Visit(QObject* o) {
    // Another window (a dialog parented to the form) is a form of its own;
    // the status bar's panels show state, not texts.
    if (auto* w = qobject_cast<QWidget*>(o)) {
      if (w->isWindow() && !qobject_cast<QMenu*>(w)) return;
      if (qobject_cast<QStatusBar*>(w)) return;
    }
    VisitChildren(o);
    // Qt's own parts (a tab widget's page stack) hold our widgets but carry
    // no texts of ours.
    if (!Skipped(o)) Act(o);
  }

  void Put(const QString& key, const QString& value) {
    const std::string k = Str(key);
    result_.Keys[section_].push_back(k);
    if (mode_ == WalkMode::Write) file_.Write(section_, k, Str(value));
  }

  // One object can be met from the form and from a frame (an action in the
  // main menu and in the frame): a text read from a frame's section is not
  // overwritten by the form's, however the walk reaches the object.
  std::optional<QString> Get(const QObject* o, const QString& key) {
    const auto v = file_.Value(section_, Str(key));
    if (!v) return std::nullopt;
    auto [it, fresh] = readDepth_.try_emplace({o, key}, depth_);
    if (!fresh) {
      if (it->second > depth_) return std::nullopt;
      it->second = depth_;
    }
    return QString::fromStdString(*v);
  }

  bool Reading() const { return mode_ == WalkMode::Read; }

  void Act(QObject* o) {
    if (IsLanguageFrame(o)) {
      const std::string saved = section_;
      section_ = SectionOf(o);
      ++depth_;
      VisitChildren(o);
      --depth_;
      section_ = saved;
      return;
    }
    if (auto* a = qobject_cast<QAction*>(o)) return ActAction(a);
    if (auto* m = qobject_cast<QMenu*>(o)) return ActMenu(m);
    if (auto* bar = qobject_cast<QMenuBar*>(o)) {
      for (QAction* a : bar->actions()) ActAction(a);
      return;
    }
    if (auto* bar = qobject_cast<QToolBar*>(o)) {
      for (QAction* a : bar->actions()) ActAction(a);
      return;
    }
    if (auto* pages = qobject_cast<QTabWidget*>(o)) return ActPages(pages);
    if (auto* tabs = qobject_cast<QTabBar*>(o)) return ActTabs(tabs);
    if (auto* box = qobject_cast<QGroupBox*>(o)) return ActGroupBox(box);
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return ActButton(b);
    if (auto* l = qobject_cast<QLabel*>(o)) return ActLabel(l);
    // A radio group without a frame: a widget holding the button group.
    if (auto* w = qobject_cast<QWidget*>(o); w && RadioGroupOf(w)) return ActGroupBox(w);
  }

  static QString ActionHint(const QAction* a) {
    if (!a->statusTip().isEmpty()) return a->statusTip();
    const QString tip = a->toolTip();
    return tip == AutoToolTip(a->text()) ? QString() : tip;
  }

  static void SetActionHint(QAction* a, const QString& hint) {
    if (a->statusTip().isEmpty()) {
      a->setToolTip(hint);
      return;
    }
    a->setStatusTip(hint);
    // Tool tips name the shortcut, as the command registry builds them.
    if (!a->shortcut().isEmpty() && !hint.isEmpty())
      a->setToolTip(
          QStringLiteral("%1 (%2)").arg(hint, a->shortcut().toString(QKeySequence::NativeText)));
    else
      a->setToolTip(hint);
  }

  void ActAction(QAction* a) {
    if (a->menu()) return ActMenu(a->menu());
    if (a->isSeparator() || Skipped(a)) return;
    const QString name = a->objectName();
    if (name.isEmpty()) return;
    // Mnemonics the menus gave a caption are not the program's text.
    const QString oldText = TrimRightText(Reading() ? a->text() : GivenCaption(a));
    const QString oldHint = a->property(kComputedHintProperty).toBool() ? QString() : ActionHint(a);
    if (!Reading()) {
      if (!oldText.isEmpty() && oldText != QLatin1String("-")) Put(name, oldText);
      if (!oldHint.isEmpty() && oldHint != PlainCaption(oldText))
        Put(name + QLatin1String("Hint"), oldHint);
      return;
    }
    QString newText = oldText;
    if (const auto v = Get(a, name)) {
      newText = TrimRightText(*v);
      a->setText(newText == QLatin1String("-")
                     ? newText
                     : newText + QString(kMenuCaptionPadding, QLatin1Char(' ')));
      // Tool buttons show the caption without the menu's padding or mnemonic.
      a->setIconText(PlainCaption(newText));
    }
    if (oldHint.isEmpty()) return;
    // A hint that only repeated the caption follows the new caption.
    const QString hint =
        Get(a, name + QLatin1String("Hint"))
            .value_or(oldHint == PlainCaption(oldText) ? PlainCaption(newText) : oldHint);
    if (hint != oldHint) SetActionHint(a, hint);
  }

  static bool OnMenuBar(const QMenu* m) {
    for (QObject* w : m->menuAction()->associatedObjects())
      if (qobject_cast<QMenuBar*>(w)) return true;
    return false;
  }

  void ActMenu(QMenu* m) {
    if (!openMenus_.insert(m).second) return;  // a menu inside itself
    QString name = m->objectName();
    if (name.isEmpty()) name = m->menuAction()->objectName();
    if (!name.isEmpty() && !Skipped(m) && !Skipped(m->menuAction())) {
      const QString title = TrimRightText(Reading() ? m->title() : GivenCaption(m->menuAction()));
      if (!Reading()) {
        if (!title.isEmpty()) Put(name, title);
      } else if (const auto v = Get(m, name)) {
        const QString t = TrimRightText(*v);
        m->setTitle(OnMenuBar(m) ? t : t + QString(kMenuCaptionPadding, QLatin1Char(' ')));
        m->menuAction()->setIconText(PlainCaption(t));
      }
    }
    for (QAction* a : m->actions()) ActAction(a);
    openMenus_.erase(m);
  }

  void ActPages(QTabWidget* pages) {
    for (int i = 0; i < pages->count(); ++i) {
      const QString name = pages->widget(i)->objectName();
      if (name.isEmpty()) continue;
      if (!Reading()) {
        if (!pages->tabText(i).isEmpty()) Put(name, TrimRightText(pages->tabText(i)));
      } else if (const auto v = Get(pages, name)) {
        pages->setTabText(i, *v);
      }
    }
  }

  void ActTabs(QTabBar* tabs) {
    if (qobject_cast<QTabWidget*>(tabs->parent())) return;  // the pages' own bar
    const QString name = tabs->objectName();
    if (name.isEmpty()) return;
    for (int i = 0; i < tabs->count(); ++i) {
      const QString key = QStringLiteral("%1Tab%2").arg(name).arg(i);
      if (!Reading()) {
        if (!tabs->tabText(i).isEmpty()) Put(key, TrimRightText(tabs->tabText(i)));
      } else if (const auto v = Get(tabs, key)) {
        tabs->setTabText(i, *v);
      }
    }
  }

  static QButtonGroup* RadioGroupOf(const QWidget* box) {
    return box->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly);
  }

  // A group box, or a radio group: a widget (framed or not) holding a
  // QButtonGroup whose buttons are its items.
  void ActGroupBox(QWidget* widget) {
    const QString name = widget->objectName();
    if (name.isEmpty()) return;
    QButtonGroup* group = RadioGroupOf(widget);
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      const QString title = TrimRightText(box->title());
      if (!Reading()) {
        if (!title.isEmpty()) Put(name, title);
      } else if (group || !title.isEmpty()) {
        if (const auto v = Get(box, name)) box->setTitle(*v);
      }
    }
    if (!group) return;
    const QList<QAbstractButton*> items = group->buttons();
    for (int i = 0; i < items.size(); ++i) {
      const QString key = QStringLiteral("%1Items%2").arg(name).arg(i);
      if (!Reading()) {
        if (!items[i]->text().isEmpty()) Put(key, TrimRightText(items[i]->text()));
      } else if (const auto v = Get(widget, key)) {
        items[i]->setText(*v);
      }
    }
  }

  void ReadWidgetHint(QWidget* w, const QString& name) {
    const QString oldTip = w->toolTip();
    const auto v = Get(w, name + QLatin1String("Hint"));
    if (!v || *v == oldTip) return;
    if (w->statusTip() == oldTip) w->setStatusTip(*v);
    w->setToolTip(*v);
  }

  void ActButton(QAbstractButton* b) {
    if (auto* tool = qobject_cast<QToolButton*>(b)) {
      if (tool->menu()) ActMenu(tool->menu());
      if (tool->defaultAction()) return;  // the action carries the texts
    }
    // An item of a named radio group is keyed by the group.
    if (b->group()) {
      auto* box = qobject_cast<QWidget*>(b->group()->parent());
      if (box && !box->objectName().isEmpty()) return;
    }
    const QString name = b->objectName();
    if (name.isEmpty()) return;
    const QString text = TrimRightText(b->text());
    const QString hint = b->toolTip();
    const bool plainButton = qobject_cast<QPushButton*>(b) != nullptr;
    if (!Reading()) {
      if (!text.isEmpty()) Put(name, text);
      if (!hint.isEmpty()) Put(name + QLatin1String("Hint"), hint);
      return;
    }
    // A tool button without a caption shows an icon: only its hint is read.
    if (text.isEmpty() && !plainButton) {
      if (qobject_cast<QToolButton*>(b)) ReadWidgetHint(b, name);
      return;
    }
    if (const auto v = Get(b, name)) b->setText(*v);
    ReadWidgetHint(b, name);
  }

  void ActLabel(QLabel* l) {
    const QString name = l->objectName();
    const QString text = TrimRightText(l->text());
    if (name.isEmpty() || text.isEmpty()) return;
    if (!Reading()) {
      Put(name, text);
    } else if (const auto v = Get(l, name)) {
      l->setText(*v);
    }
  }

  LanguageFile& file_;
  std::string section_;
  WalkMode mode_;
  WalkResult result_;
  std::set<QMenu*> openMenus_;
  int depth_ = 0;  // frames entered
  std::map<std::pair<const QObject*, QString>, int> readDepth_;
};

}  // namespace

QString TrimRightText(const QString& s) {
  int n = s.size();
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  return s.left(n);
}

std::string SectionOf(const QObject* object) {
  std::string name = object->metaObject()->className();
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

bool IsLanguageFrame(const QObject* object) {
  const std::string section = SectionOf(object);
  for (const char* frame : kFrameClasses)
    if (section == frame) return true;
  return false;
}

WalkResult WalkForm(QWidget* form, LanguageFile& file, const std::string& section, WalkMode mode) {
  Walker walker(file, section, mode);
  walker.VisitChildren(form);
  return walker.Result();
}

}  // namespace tv::app
