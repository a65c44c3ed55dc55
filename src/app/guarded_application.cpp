#include "app/guarded_application.h"

#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "app/i18n/tr.h"

namespace tv::app {

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The program's own icon (our drawing), for every window and dialog.
  setWindowIcon(QIcon(QStringLiteral(":/icons/tollvane.svg")));
  // Task bars and Wayland compositors find the desktop entry (and its icon)
  // for the windows by this name.
  setDesktopFileName(QStringLiteral("tollvane"));
  OnUnhandled = [](const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), Tr("Error"), message);
  };
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* e) {
  QString error;
  try {
    return QApplication::notify(receiver, e);
  } catch (...) {
    error = CurrentExceptionText();
  }
  // Shown after the handler unwound, so the message box's own events run
  // in a clean state.
  ShowUnhandled(error);
  return false;
}

void TGuardedApplication::ShowUnhandled(const QString& message) {
  // One box at a time: a failing repaint behind the box would otherwise open
  // another for every paint event.
  if (!OnUnhandled || showing_) return;
  showing_ = true;
  OnUnhandled(message);
  showing_ = false;
}

void TGuardedApplication::ShowUnhandledLater(const QString& message) {
  if (pending_.contains(message)) return;
  pending_ << message;
  QTimer::singleShot(0, this, [this, message] {
    pending_.removeOne(message);
    ShowUnhandled(message);
  });
}

void ReportHandlerError(const QString& message) {
  if (auto* app = qobject_cast<TGuardedApplication*>(QCoreApplication::instance())) {
    app->ShowUnhandledLater(message);
    return;
  }
  qWarning("%s", qUtf8Printable(message));
}

QString CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return Tr("Unknown error");
  }
}

bool GuardHandler(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (...) {
    ReportHandlerError(CurrentExceptionText());
    return false;
  }
}

}  // namespace tv::app
