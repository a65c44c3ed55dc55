// Mail to the maker through the desktop's mail client: xdg-email started
// with an argument vector (never a shell), so subjects, bodies and paths
// reach the client literally. Used by "Share My ArtWork", "Email Me" and
// "Join Mailing List".
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tv::app {

struct MailMessage {
  QString RecipientName;     // shown by the client; xdg-email takes the address only
  QString RecipientAddress;  // empty: the client asks for one
  QString Subject;
  QString Body;
  QString AttachmentPath;
};

inline constexpr const char* kAttachedFileBody = "Please see the attached file.";
inline constexpr const char* kNoMailClientText =
    "No mail client is configured on this desktop (xdg-email could not hand the mail over).";

// xdg-email's arguments for a message. An attachment without a body gets
// "Please see the attached file."; an address that could pass for an
// option (leading "-") is left out, so the client asks for the recipient.
QStringList XdgEmailArguments(const MailMessage& m);

// Hands one message to the mail client and reports through Finished
// (exit code 0 = handed over). When the hand-over fails for want of a mail
// client, Failed carries kNoMailClientText. A temporary attachment given to
// DeleteAfterwards is removed once xdg-email has ended (also on failure).
class TMailSender : public QObject {
  Q_OBJECT

 public:
  explicit TMailSender(QObject* parent = nullptr);
  ~TMailSender() override;

  QString Program = "xdg-email";  // looked up on PATH
  // The client may read the attachment after xdg-email returned: keep a
  // temporary file this long before deleting it.
  int KeepTemporaryMs = 30000;

  void Send(const MailMessage& m, const QString& deleteAfterwards = {});

 signals:
  void Failed(const QString& text);
  void Finished(int exitCode);

 private:
  void DropTemporary();
  QString temporary_;
  QStringList pending_;  // kept for the client, deleted at the latest with this object
};

}  // namespace tv::app
