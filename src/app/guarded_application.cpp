#include "app/guarded_application.h"

#include <QMessageBox>
#include <exception>

#include "app/tr.h"

namespace tv::app {

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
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
  // in a clean state.
  if (OnUnhandled) OnUnhandled(error);
  return false;
}

}  // namespace tv::app
