// TGuardedApplication: the safety net behind the editor's guarded command
// path. An exception that still leaves an event handler (a slot or handler
// that is not an action) ends that event only: the error is shown and the
// program goes on instead of terminating.
#pragma once
#include <QApplication>
#include <functional>

namespace tv::app {

class TGuardedApplication : public QApplication {
  Q_OBJECT

 public:
  TGuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* e) override;

  // Shows the message; the default is a message box. Tests replace it.
  std::function<void(const QString& message)> OnUnhandled;
};

}  // namespace tv::app
