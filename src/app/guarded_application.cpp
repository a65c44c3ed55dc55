#include "app/guarded_application.h"

#include <QIcon>
#include <QMessageBox>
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
  } catch (const std::exception& ex) {
    error = QString::fromUtf8(ex.what());
  } catch (...) {
    error = Tr("Unknown error");
  }
  // Shown after the handler unwound, so the message box's own events run
  // in a clean state; one box at a time (a failing repaint behind the box
  // would otherwise open another for every paint event).
  if (OnUnhandled && !showing_) {
    showing_ = true;
    OnUnhandled(error);
    showing_ = false;
  }
  return false;
}

}  // namespace tv::app
