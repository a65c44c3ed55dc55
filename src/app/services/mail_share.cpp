/*
 * Hands a MailMessage to xdg-email as a separate process. Send builds the argument list with
 * XdgEmailArguments, starts the program without waiting, and reports through Failed and Finished
 * from the process's signals. The QProcess is parented to the sender and deleted later by
 * whichever handler ends it. A temporary attachment is held in temporary_ until the process ends,
 * then moved to pending_ and deleted after KeepTemporaryMs; the destructor removes whatever is
 * still held.
 */
#include "app/services/mail_share.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "app/i18n/tr.h"

namespace tv::app {

namespace {
// The temporary attachment and its private folder (removed when empty).
void RemoveTemporary(const QString& path) {
  QFile::remove(path);
  // rmdir removes only an empty folder, so a folder that still holds other files stays.
  QDir().rmdir(QFileInfo(path).absolutePath());
}
}  // namespace

QStringList XdgEmailArguments(const MailMessage& m) {
  QStringList args{"--utf8"};
  args << "--subject" << m.Subject;
  QString body = m.Body;
  // A message with only an attachment gets the translated kAttachedFileBody as its body.
  if (body.isEmpty() && !m.AttachmentPath.isEmpty()) body = Tr(kAttachedFileBody);
  if (!body.isEmpty()) args << "--body" << body;
  if (!m.AttachmentPath.isEmpty()) args << "--attach" << m.AttachmentPath;
  const QString address = m.RecipientAddress.trimmed();
  if (!address.isEmpty() && !address.startsWith('-')) args << address;
  return args;
}

TMailSender::TMailSender(QObject* parent) : QObject(parent) {}

TMailSender::~TMailSender() {
  DropTemporary();
  for (const QString& path : pending_) RemoveTemporary(path);
}

void TMailSender::Send(const MailMessage& m, const QString& deleteAfterwards) {
  // temporary_ holds a single path, so an attachment still held from an earlier Send is deleted at
  // once.
  DropTemporary();
  temporary_ = deleteAfterwards;
  auto* process = new QProcess(this);
  process->setProgram(Program);
  process->setArguments(XdgEmailArguments(m));
  // Standard input is the null device, so the child never waits for input from the editor.
  process->setStandardInputFile(QProcess::nullDevice());
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
    // Only a failed start is handled here; a crash is reported through finished instead.
    if (e != QProcess::FailedToStart) return;
    emit Failed(Tr(kNoMailClientText));
    emit Finished(-1);
    DropTemporary();
    process->deleteLater();
  });
  connect(process, &QProcess::finished, this,
          [this, process](int code, QProcess::ExitStatus status) {
            // A crash counts as exit code -1.
            if (status != QProcess::NormalExit) code = -1;
            // xdg-email: 3 = no mail tool found, 4 = the hand-over failed.
            if (code == 3 || code == 4) emit Failed(Tr(kNoMailClientText));
            emit Finished(code);
            // Copied before clearing so the delayed removal keeps its path even after a later Send
            // reuses temporary_.
            const QString path = temporary_;
            temporary_.clear();
            if (!path.isEmpty()) {
              pending_ << path;
              QTimer::singleShot(KeepTemporaryMs, this, [this, path] {
                RemoveTemporary(path);
                pending_.removeAll(path);
              });
            }
            process->deleteLater();
          });
  process->start();
}

void TMailSender::DropTemporary() {
  if (!temporary_.isEmpty()) RemoveTemporary(temporary_);
  temporary_.clear();
}

}  // namespace tv::app
