/*
 * Registers editor commands as QActions keyed by objectName and runs each through one guarded
 * path. Add creates or re-arms an action with an Entry beside it; AddCheck and SetEnabledWhen
 * attach getters to that Entry, which RefreshStates reads after every guarded run. Guard takes the
 * SaveState snapshot, calls the command, restores the snapshot when it throws and reports the
 * error through the dialogs unless quiet; nested calls skip all of this and rely on the outer
 * guard. The icon helpers pick theme icons or bundled drawings recoloured for dark palettes.
 */
#include "app/context/editor_actions.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <exception>

#include "app/context/editor_dialogs.h"
#include "app/i18n/mnemonics.h"
#include "app/i18n/tr.h"

namespace tv::app {

QIcon BundledIcon(const QString& path) {
  const QPalette palette = QGuiApplication::palette();
  const QColor window = palette.color(QPalette::Window);
  const QColor text = palette.color(QPalette::WindowText);
  // The drawings' outline colour: dark grey, made for light windows.
  static const QByteArray kOutline = QByteArrayLiteral("#2e3436");
  // Light windows, or text no lighter than the window, keep the drawing as it is; e.g. window
  // lightness 40 with text 220 goes on to the recolouring.
  if (window.lightness() >= 128 || text.lightness() <= window.lightness()) return QIcon(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QIcon(path);
  QByteArray svg = file.readAll();
  // Unreadable files and drawings without the outline colour fall back to the plain icon.
  if (!svg.contains(kOutline)) return QIcon(path);
  svg.replace(kOutline, text.name().toLatin1());
  QIcon icon;
  // A fresh buffer per size starts each read at the first byte of the edited drawing; sizes that
  // fail to render are skipped.
  for (int size : {16, 20, 22, 24, 32, 48}) {
    QBuffer buffer(&svg);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon.isNull() ? QIcon(path) : icon;
}

QIcon EditorIcon(const char* name) {
  if (!name) return {};
  const QString n = QString::fromLatin1(name);
  const QString bundled = QStringLiteral(":/icons/%1.svg").arg(n);
  QIcon fallback;
  if (QFile::exists(bundled)) fallback = BundledIcon(bundled);
  // The theme's icon wins; the bundled drawing is only the fallback, and the icon is empty when
  // neither exists.
  return QIcon::fromTheme(n, fallback);
}

EditorActions::EditorActions(QWidget* host, EditorDialogs* dialogs)
    : QObject(host), host_(host), dialogs_(dialogs) {}

QAction* EditorActions::Add(const CommandInfo& info, std::function<void()> run) {
  // A command registered again takes over the earlier action (a placeholder
  // that menus already hold): same QAction, new texts, command and rules.
  if (Entry* old = Find(info.Id)) {
    QAction* a = old->action;
    // Only this object's connections are dropped, so the old command no longer runs; its getters
    // are cleared and must be attached again.
    disconnect(a, &QAction::triggered, this, nullptr);
    a->setText(Tr(info.Caption));
    old->checked = nullptr;
    old->enabled = nullptr;
    a->setEnabled(true);
    ApplyInfo(a, info);
    connect(a, &QAction::triggered, this,
            [this, a, run = std::move(run)] { Run(a->text().trimmed(), run); });
    return a;
  }
  auto* a = new QAction(Tr(info.Caption), host_);
  a->setObjectName(QString::fromLatin1(info.Id));
  ApplyInfo(a, info);
  host_->addAction(a);
  // The caption at the time of the click: the language may have changed.
  connect(a, &QAction::triggered, this,
          [this, a, run = std::move(run)] { Run(a->text().trimmed(), run); });
  // actions_ and entries_ grow together; Get searches the first and Find the second, both linearly
  // by objectName.
  actions_.push_back(a);
  entries_.push_back({a, nullptr, nullptr});
  return a;
}

void EditorActions::ApplyInfo(QAction* a, const CommandInfo& info) {
  const QString hint = info.Hint ? Tr(info.Hint) : PlainCaption(Tr(info.Caption));
  a->setStatusTip(hint);
  if (!info.Keys.isEmpty()) {
    a->setShortcuts(info.Keys);
    a->setToolTip(
        QStringLiteral("%1 (%2)").arg(hint, info.Keys.first().toString(QKeySequence::NativeText)));
  } else {
    a->setToolTip(hint);
  }
  if (info.Icon) a->setIcon(EditorIcon(info.Icon));
  // The icon belongs to tool buttons; menus keep the plain captions.
  a->setIconVisibleInMenu(false);
}

QAction* EditorActions::AddCheck(const CommandInfo& info, std::function<bool()> checked,
                                 std::function<void()> run) {
  QAction* a = Add(info, std::move(run));
  a->setCheckable(true);
  // The mark is read by RefreshStates: the state behind it may not exist yet.
  Find(info.Id)->checked = std::move(checked);
  return a;
}

EditorActions::Entry* EditorActions::Find(const char* id) {
  const QString name = QString::fromLatin1(id);
  for (Entry& e : entries_)
    if (e.action->objectName() == name) return &e;
  return nullptr;
}

void EditorActions::SetEnabledWhen(const char* id, std::function<bool()> when) {
  // An unknown id is ignored.
  if (Entry* e = Find(id)) {
    e->enabled = std::move(when);
  }
}

QAction* EditorActions::Get(const char* id) const {
  const QString name = QString::fromLatin1(id);
  for (QAction* a : actions_)
    if (a->objectName() == name) return a;
  return nullptr;
}

bool EditorActions::Trigger(const char* id) {
  QAction* a = Get(id);
  // False for an unknown or disabled action; otherwise true only when the run left LastError
  // empty, which a failed named command fills in Guard.
  if (!a || !a->isEnabled()) return false;
  LastError.clear();
  a->trigger();
  return LastError.isEmpty();
}

void EditorActions::RefreshStates() {
  for (Entry& e : entries_) {
    if (e.checked) e.action->setChecked(e.checked());
    if (e.enabled) e.action->setEnabled(e.enabled());
  }
}

bool EditorActions::Run(const QString& caption, const std::function<void()>& fn) {
  return Guard(caption, fn, false);
}

bool EditorActions::RunQuiet(const std::function<void()>& fn) { return Guard(QString(), fn, true); }

bool EditorActions::Guard(const QString& caption, const std::function<void()>& fn, bool quiet) {
  // An inner call runs unguarded, so one snapshot and one undo step cover the outer command and
  // the inner exception reaches the outer catch.
  if (depth_ > 0) {
    fn();  // the outer command's guard catches and restores
    return true;
  }
  std::function<void()> restore;
  QString error;
  ++depth_;
  try {
    if (SaveState) restore = SaveState();
    if (!quiet && OnCommandStart) OnCommandStart(caption);
    fn();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = Tr("Unknown error");
  }
  // Restore only after a failure; a restore that throws is swallowed so the error is still
  // reported.
  if (!error.isEmpty() && restore) {
    try {
      restore();
    } catch (...) {
      // The snapshot holds values only; a failing repaint changes nothing more.
    }
  }
  if (!quiet && OnCommandEnd) OnCommandEnd();
  // depth_ drops before the refresh, so Running() is false while the getters run.
  --depth_;
  RefreshStates();
  if (error.isEmpty()) {
    if (!quiet) LastError.clear();
    return true;
  }
  // Quiet failures return false without touching LastError or showing a message.
  if (quiet) return false;
  LastError = error;
  const QString text = PlainCaption(caption);
  // An empty caption shows the bare error text; otherwise e.g. "Zoom In: <error>".
  const QString message = text.isEmpty() ? error : TrFormat("%1: %2", text, error);
  if (dialogs_) dialogs_->ShowError(Tr("Error"), message);
  return false;
}

}  // namespace tv::app
