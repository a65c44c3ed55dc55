// TGuardedApplication: the safety net behind the editor's guarded command
// path. An exception that still leaves an event handler (a slot or handler
// that is not an action) ends that event only: the error is shown and the
// program goes on instead of terminating.
//
// Widgets whose paint, resize or show handlers call into the engine catch at
// their own boundary (GuardHandler, or TBasePaintboxRender's guard) and report
// through ReportHandlerError: the message appears after the event returned,
// never from inside a paint event.
#pragma once
#include <QApplication>
#include <QStringList>
#include <functional>

namespace tv::app {

class TGuardedApplication : public QApplication {
  Q_OBJECT

 public:
  TGuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* e) override;

  // Shows the message; the default is a message box. Tests replace it.
  std::function<void(const QString& message)> OnUnhandled;

  // OnUnhandled, at most one at a time.
  void ShowUnhandled(const QString& message);
  // ShowUnhandled once control is back in the event loop; a message already
  // waiting is not queued twice.
  void ShowUnhandledLater(const QString& message);

 private:
  bool showing_ = false;
  QStringList pending_;
};

// Reports an error that ended an event handler outside the command path:
// through the running TGuardedApplication (after the current event), else
// as a warning on stderr (tools and tests without the editor's application).
void ReportHandlerError(const QString& message);

// The text of the exception being handled (call inside a catch block).
QString CurrentExceptionText();

// Runs the body of an event handler; an exception ends the body only and is
// reported through ReportHandlerError. Returns false when the body failed.
bool GuardHandler(const std::function<void()>& body);

}  // namespace tv::app
