// The editor's links to the outside: the update check, mail to the maker
// and the tutorials menu. (The brush folder is watched by the brush
// commands, frame_brushes.h.) Their commands are actions
// in the frame's EditorActions:
//   acCheckUpdate      "Check Update" (File and Help menus)
//   acShareArtWork     "Share My ArtWork" (the current picture as a JPEG)
//   acEmailMe          "Email Me" (the settings file attached)
//   acJoinMailingList  "Join Mailing List"
// Settings, section "Maker", all empty by default: UpdateBaseUrl (no check
// runs without it), ContactName, ContactAddress (the mail commands are
// disabled without it), WebAddress, Greeting.
#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QMenu;
class QNetworkAccessManager;
class QProgressBar;

namespace tv {
class SettingsStore;
}

namespace tv::app {

class TMailSender;
class TRasFrame;
class TURLDownloader;
struct MailMessage;

struct MakerSettings {
  QString UpdateBaseUrl;
  QString ContactName;
  QString ContactAddress;
  QString WebAddress;
  QString Greeting;
  void Read(const SettingsStore& s);
};

class TShellServices : public QObject {
  Q_OBJECT

 public:
  TShellServices(TRasFrame& frame, const MakerSettings& maker, QObject* parent = nullptr);
  ~TShellServices() override;

  // The silent check, once per run (the caller's first show).
  void StartupCheck();
  // A verbose check ("Check Update").
  void CheckUpdate();
  // Fills the tutorials sub-menu; false when there is nothing to show.
  bool FillTutorials(QMenu* menu, const QString& folder);

  // Browser and mail hand-overs (tests replace OpenUrl).
  std::function<void(const QUrl&)> OpenUrl;
  TMailSender& Mail() { return *mail_; }
  int UpdateTimeOutMs = 10000;
  // In the editor's status bar while a user-requested check or a download
  // the user asked for runs: at 0 when the check starts, then the
  // download's progress.
  QProgressBar* UpdateProgress() const { return prgsUpdateCheck_; }

 private:
  void ShowDownload(TURLDownloader* download);
  void ProgressStarted();
  void ProgressEnded();
  void Register();
  void SendToMaker(const QString& subject, const QString& body, const QString& attachment,
                   const QString& deleteAfterwards);
  void ShareArtWork();
  QString Signature() const;
  static QString CaptionText();  // five spaces, contact, five spaces, web address

  TRasFrame& frame_;
  MakerSettings maker_;
  QNetworkAccessManager* network_;
  TMailSender* mail_;
  bool startupChecked_ = false;
  QProgressBar* prgsUpdateCheck_;
  int progressUsers_ = 0;  // checks and downloads showing the bar
};

// At shutdown with a server configured: NewsFile_<AppName>.ini describing
// this executable, beside it or in the work folder (where the settings live).
bool WritePublishedNewsFile(const QString& updateBaseUrl);

}  // namespace tv::app
