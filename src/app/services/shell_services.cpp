/*
 * Connects the frame's update and mail commands to the maker settings and runs the update checks.
 * The constructor places a hidden progress bar in the status bar and registers the four commands.
 * The mail commands build a MailMessage and hand it to TMailSender. Each update request creates
 * its own TUpdateCheck, and that check deletes itself when it ends. progressUsers_ counts the
 * checks and downloads that share the bar, so every ProgressStarted needs a matching
 * ProgressEnded. The destructor writes the published news file.
 */
#include "app/services/shell_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/frame/current_page.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/language_walk.h"
#include "app/i18n/tr.h"
#include "app/services/mail_share.h"
#include "app/services/tutorials_menu.h"
#include "app/services/update_check.h"
#include "engine/diagnostics.h"
#include "engine/settings_store.h"
#include "model/codecs/raster_manager.h"
#include "model/io/atomic_file.h"
#include "model/io/temp_files.h"
#include "model/shell/app_info.h"
#include "model/shell/news_file.h"

namespace tv::app {

namespace {
constexpr const char* kMaker = "Maker";
const QString kFiveSpaces = QStringLiteral("     ");

// Every maker value is read from the Maker section with an empty default and trimmed, so a value
// made only of spaces counts as unset.
QString ReadText(const SettingsStore& s, const char* key) {
  return QString::fromStdString(s.ReadString(kMaker, key, "")).trimmed();
}
}  // namespace

void MakerSettings::Read(const SettingsStore& s) {
  UpdateBaseUrl = ReadText(s, "UpdateBaseUrl");
  while (UpdateBaseUrl.endsWith('/')) UpdateBaseUrl.chop(1);
  ContactName = ReadText(s, "ContactName");
  ContactAddress = ReadText(s, "ContactAddress");
  WebAddress = ReadText(s, "WebAddress");
  Greeting = ReadText(s, "Greeting");
}

TShellServices::TShellServices(TRasFrame& frame, const MakerSettings& maker, QObject* parent)
    : QObject(parent),
      frame_(frame),
      maker_(maker),
      network_(new QNetworkAccessManager(this)),
      mail_(new TMailSender(this)) {
  OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  // When the frame has no status bar named StatusBar1, the bar is created without a parent and is
  // not added to any status bar.
  auto* statusBar = frame_.findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
  prgsUpdateCheck_ = new QProgressBar(statusBar);
  prgsUpdateCheck_->setObjectName(QStringLiteral("prgsUpdateCheck"));
  prgsUpdateCheck_->setFixedWidth(220);
  prgsUpdateCheck_->setMaximumHeight(18);
  prgsUpdateCheck_->setTextVisible(true);
  if (statusBar) statusBar->addPermanentWidget(prgsUpdateCheck_);
  prgsUpdateCheck_->hide();
  connect(mail_, &TMailSender::Failed, this,
          [this](const QString& text) { frame_.Dialogs().ShowError(Tr("Mail"), text); });
  Register();
}

// Nothing is written when UpdateBaseUrl is empty, because WritePublishedNewsFile returns false
// first.
TShellServices::~TShellServices() { WritePublishedNewsFile(maker_.UpdateBaseUrl); }

void TShellServices::Register() {
  EditorActions& a = frame_.Actions();
  a.Add({"acCheckUpdate", "Check Update", nullptr, {}, "system-software-update"},
        [this] { CheckUpdate(); });
  a.Add({"acShareArtWork", "Share My ArtWork", nullptr, {}, "mail-send"},
        [this] { ShareArtWork(); });
  a.Add({"acEmailMe", "Email Me", nullptr, {}, "mail-message-new"}, [this] {
    SendToMaker(CaptionText(),
                maker_.Greeting + Tr(" (Please tell me your comment.)    ") +
                    maker_.ContactAddress + kFiveSpaces + maker_.WebAddress,
                QString::fromStdString(SettingsFileName()), {});
  });
  a.Add({"acJoinMailingList", "Join Mailing List"}, [this] {
    SendToMaker(CaptionText(),
                Tr("Thank you for join in Mailing List or tell me your comment.") + Signature(),
                QString::fromStdString(SettingsFileName()), {});
  });
  // This is tested once, at registration, against the copy in maker_, so the three mail commands
  // stay enabled or disabled for the whole life of this object.
  const bool haveContact = !maker_.ContactAddress.isEmpty();
  for (const char* id : {"acShareArtWork", "acEmailMe", "acJoinMailingList"}) {
    a.SetEnabledWhen(id, [haveContact] { return haveContact; });
    if (!haveContact) {
      a.Get(id)->setToolTip(
          Tr("No contact address is set (setting ContactAddress, section Maker)."));
      a.Get(id)->setProperty(kComputedHintProperty, true);
    }
  }
  a.RefreshStates();
}

QString TShellServices::CaptionText() { return TrFormat("%1 (%2) ", AppName(), VersionString()); }

QString TShellServices::Signature() const {
  return kFiveSpaces + maker_.ContactAddress + kFiveSpaces + maker_.WebAddress;
}

void TShellServices::StartupCheck() {
  // The flag is set before the server test, so a run without a server also counts as checked and a
  // second call does nothing.
  if (startupChecked_) return;
  startupChecked_ = true;
  if (maker_.UpdateBaseUrl.isEmpty()) return;  // nothing is fetched without a server
  // The silent check gets no StatusText or ShowDownload and never touches progressUsers_, so the
  // status bar shows nothing while it runs.
  auto* check =
      new TUpdateCheck(network_, &frame_.Dialogs(),
                       {maker_.UpdateBaseUrl, QString::fromStdString(WorkFolder()),
                        QString::fromStdString(AppName()), QString::fromStdString(VersionString()),
                        UpdateTimeOutMs, DebuggerAttached()},
                       this);
  check->OpenUrl = OpenUrl;
  frame_.SetStatusText(2, {});
  check->Start(false);
}

void TShellServices::CheckUpdate() {
  frame_.SetStatusText(2, {});
  auto* check =
      new TUpdateCheck(network_, &frame_.Dialogs(),
                       {maker_.UpdateBaseUrl, QString::fromStdString(WorkFolder()),
                        QString::fromStdString(AppName()), QString::fromStdString(VersionString()),
                        UpdateTimeOutMs, DebuggerAttached()},
                       this);
  check->OpenUrl = OpenUrl;
  check->StatusText = [this](const QString& t) { frame_.SetStatusText(2, t); };
  check->ShowDownload = [this](TURLDownloader* d) { ShowDownload(d); };
  // Paired with the Finished connection below; TUpdateCheck::End emits Finished on both its
  // no-server path and its evaluated path, which releases this share of the bar.
  ProgressStarted();
  connect(check, &TUpdateCheck::Finished, this, [this] { ProgressEnded(); });
  check->Start(true);
  // The server's web news page opens whenever the base address is a web address, whatever the
  // check itself finds.
  if (IsWebAddress(maker_.UpdateBaseUrl.toStdString()))
    OpenUrl(QUrl(maker_.UpdateBaseUrl + "/WebNews.htm"));
}

void TShellServices::ProgressStarted() {
  // Only the first user resets the range, value and format; later users just show the bar again
  // and keep what a running download has set.
  if (progressUsers_++ == 0) {
    prgsUpdateCheck_->setRange(0, 100);
    prgsUpdateCheck_->setValue(0);
    prgsUpdateCheck_->setFormat(Tr("Check Update") + QStringLiteral("  %p%"));
  }
  prgsUpdateCheck_->show();
}

void TShellServices::ProgressEnded() {
  // The test against zero keeps an unmatched Done or Finished from driving the count below zero.
  if (progressUsers_ > 0 && --progressUsers_ == 0) prgsUpdateCheck_->hide();
}

void TShellServices::ShowDownload(TURLDownloader* download) {
  ProgressStarted();
  connect(download, &TURLDownloader::Progress, this,
          [this](const QString& text, qint64 progressMax, qint64 progress) {
            // Sizes beyond int are shown in KiB; an unknown size runs as busy.
            const int shift = progressMax > INT_MAX ? 10 : 0;
            prgsUpdateCheck_->setRange(
                0, progressMax > 0 ? static_cast<int>(progressMax >> shift) : 0);
            prgsUpdateCheck_->setValue(static_cast<int>(std::max<qint64>(progress, 0) >> shift));
            prgsUpdateCheck_->setFormat(text + QStringLiteral("  %p%"));
          });
  // Each download releases its own share of the bar through Done; a download that never sends Done
  // keeps the bar visible.
  connect(download, &TURLDownloader::Done, this, [this] { ProgressEnded(); });
}

bool TShellServices::FillTutorials(QMenu* menu, const QString& folder) {
  return BuildTutorialMenu(menu, folder, [this](const QUrl& u) { OpenUrl(u); });
}

// deleteAfterwards is passed unchanged to TMailSender::Send. The mail commands pass an empty
// string, and ShareArtWork passes the attachment's own path.
void TShellServices::SendToMaker(const QString& subject, const QString& body,
                                 const QString& attachment, const QString& deleteAfterwards) {
  MailMessage m;
  m.RecipientName = maker_.ContactName;
  m.RecipientAddress = maker_.ContactAddress;
  m.Subject = subject;
  m.Body = body;
  m.AttachmentPath = attachment;
  mail_->Send(m, deleteAfterwards);
}

void TShellServices::ShareArtWork() {
  // A fresh private folder: a fixed name in the shared temporary folder
  // could be planted by another user. The picture keeps the program's name.
  // It carries the process id, so a run that is killed leaves it to the
  // next start's sweep.
  QTemporaryDir folder(QString::fromStdString(TempFolder() + TempFolderPattern()));
  // If the private folder cannot be created, the command ends with no message.
  if (!folder.isValid()) return;
  const QString path = folder.filePath(QString::fromStdString(AppName() + ".jpg"));
  // What the user is looking at: the canvas, or the active layer's tab.
  struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  };
  bool saved = false;
  {
    WaitCursor wait;  // restored also when the render fails with an error
    Bitmap picture;
    // The chain stops at the first failure. An empty bitmap counts as a failure, so no blank
    // picture is mailed, and the permissions are narrowed only after the file exists.
    saved = RenderCurrentPage(frame_, picture) && !IsEmptyBitmap(picture) &&
            SaveRaster(path.toStdString(), picture) &&
            // Only the user and the mail client started as the user read it.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  if (!saved) return;           // the folder goes with `folder`, also after an error
  folder.setAutoRemove(false);  // the mail sender removes file and folder afterwards
  SendToMaker(CaptionText(),
              Tr("Thanks for sharing your artwork. I will put it on my web.") + Signature(), path,
              path);
}

// Returns false without a server; otherwise it returns the result of the atomic write.
bool WritePublishedNewsFile(const QString& updateBaseUrl) {
  if (updateBaseUrl.isEmpty()) return false;
  const std::string settings = SettingsFileName();
  // The folder is the absolute folder of the settings file, so the news file lands beside the
  // settings.
  const std::string folder =
      QFileInfo(QString::fromStdString(settings)).absolutePath().toStdString() + "/";
  const std::string text = PublishedNewsText(
      AppName(), VersionString(), QFileInfo(QCoreApplication::applicationFilePath()).size(),
      updateBaseUrl.toStdString());
  return WriteFileAtomically(folder + "NewsFile_" + AppName() + ".ini", text.data(), text.size());
}

}  // namespace tv::app
