#include "app/services/update_check.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include "app/dialogs/editor_dialogs.h"
#include "app/i18n/tr.h"
#include "model/shell/news_file.h"

namespace tv::app {

TURLDownloader::TURLDownloader(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), network_(network) {}

TURLDownloader::~TURLDownloader() {
  // Going away mid-download (program exit): end quietly, no Done.
  finished_ = true;
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
  delete file_;  // an uncommitted QSaveFile leaves nothing behind
}

void TURLDownloader::Start() {
  elapsed_.start();
  if (!IsWebAddress(Url.toStdString()) || LocalFile.isEmpty()) {
    // Reported from the event loop, like every other outcome.
    QTimer::singleShot(0, this, [this] { Finish(false); });
    return;
  }
  file_ = new QSaveFile(LocalFile);
  if (!file_->open(QIODevice::WriteOnly)) {
    QTimer::singleShot(0, this, [this] { Finish(false); });
    return;
  }
  QNetworkRequest request{QUrl(Url)};
  // Redirects may not leave https for http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  reply_ = network_->get(request);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] {
    timedOut_ = true;
    emit Progress(Tr("Download Time out"), 0, 0);
    if (reply_) reply_->abort();
  });
  timer_->start(TimeOut);
  connect(reply_, &QNetworkReply::readyRead, this, [this] {
    const QByteArray chunk = reply_->readAll();
    received_ += chunk.size();
    if (MaxBytes >= 0 && received_ > MaxBytes) {
      tooLarge_ = true;
      reply_->abort();
      return;
    }
    if (file_->write(chunk) != chunk.size()) {
      reply_->abort();
      return;
    }
    // Reported per chunk (Qt's own progress signal is held back for the
    // first moments of a reply, which is all a slow server may give).
    // A size we cannot trust (compressed transfer) is reported as unknown.
    if (timedOut_) return;
    const qint64 total = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    emit Progress(Tr("Downloading File..."), total >= received_ ? total : -1, received_);
  });
  connect(reply_, &QNetworkReply::finished, this, [this] {
    httpStatus_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply_->error() == QNetworkReply::NoError && !timedOut_ && !tooLarge_;
    reply_->deleteLater();
    Finish(ok);
  });
}

void TURLDownloader::Finish(bool success) {
  if (finished_) return;
  finished_ = true;
  if (timer_) timer_->stop();
  if (file_) {
    if (success)
      success = file_->commit();
    else
      file_->cancelWriting();
    delete file_;
    file_ = nullptr;
  }
  emit Done(success ? Tr("Download Successed.") : Tr("Download Failed."), elapsed_.elapsed(),
            success);
}

TUpdateCheck::TUpdateCheck(QNetworkAccessManager* network, EditorDialogs* dialogs,
                           UpdateCheckSettings settings, QObject* parent)
    : QObject(parent), network_(network), dialogs_(dialogs), settings_(std::move(settings)) {
  OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void TUpdateCheck::Start(bool verbose) {
  verbose_ = verbose;
  if (settings_.BaseUrl.isEmpty() || !IsWebAddress(settings_.BaseUrl.toStdString())) {
    if (verbose_) dialogs_->ShowMessage(Tr("Check Update"), Tr(kNoUpdateServerText));
    QTimer::singleShot(0, this, [this] { End(kUpdateNoInfo); });
    return;
  }
  auto* download = new TURLDownloader(network_, this);
  download->Url = settings_.BaseUrl + "/NewsFile.ini";
  download->LocalFile = settings_.WorkFolder + "NewsFile.ini";
  download->TimeOut = settings_.TimeOut;
  download->MaxBytes = static_cast<qint64>(kNewsFileMaxBytes);
  connect(download, &TURLDownloader::Done, this, [this, download](const QString&, qint64, bool ok) {
    Evaluate(ok, download->HttpStatus() != 0);
    download->deleteLater();
  });
  QFile::remove(download->LocalFile);
  if (verbose_ && ShowDownload) ShowDownload(download);
  download->Start();
}

void TUpdateCheck::Evaluate(bool downloaded, bool serverAnswered) {
  const QString local = settings_.WorkFolder + "NewsFile.ini";
  NewsCheck check;
  if (downloaded) {
    const NewsParseInput in{settings_.AppName.toStdString(), settings_.RunningVersion.toStdString(),
                            settings_.BaseUrl.toStdString() + "/", TodayNewsDate()};
    check = ReadNewsFile(local.toStdString(), in);
  }
  // Read before any dialog runs the event loop, so overlapping checks never
  // see each other's copy; it is deleted on every path.
  QFile::remove(local);

  const QString title = Tr("Check Update");
  if (settings_.DeveloperMode && check.Status != kUpdateNoInfo)
    dialogs_->ShowMessage(title, QString::fromStdString(DeveloperSummary(check)));
  if (!check.News.empty())
    dialogs_->ShowMessage(title, QString::fromStdString(NewsBoxText(check.News)));
  switch (check.Status) {
    case kUpdateNoInfo:
      if (verbose_) {
        if (StatusText)
          StatusText(serverAnswered ? Tr("Find no Update Info.")
                                    : Tr("There may be no Internet Connection."));
        dialogs_->ShowMessage(title, Tr("There may be no Internet Connection."));
      }
      break;
    case kUpdateNotNewer:
      if (verbose_) {
        if (StatusText) StatusText(Tr("There is no newer Version."));
        dialogs_->ShowMessage(title, Tr("There is no newer Version."));
      }
      break;
    default: {
      const QString question =
          QString::fromStdString(NewerVersionQuestion(settings_.AppName.toStdString(), check));
      // Only web pages are opened; a file: or script address in the news is ignored.
      if (!dialogs_->Confirm(title, question)) break;
      if (IsWebAddress(check.Info.Web) && OpenUrl)
        OpenUrl(QUrl(QString::fromStdString(check.Info.Web)));
      if (settings_.DeveloperMode) SaveRelease(QString::fromStdString(check.Info.Location));
      break;
    }
  }
  End(check.Status);
}

void TUpdateCheck::SaveRelease(const QString& location) {
  if (!IsWebAddress(location.toStdString())) return;
  FileRequest request;
  request.Title = Tr("Save File");
  request.Filters = {Tr("All File(*)")};
  // The proposed name is the address's last path element.
  request.Folder = QUrl(location).fileName();
  request.DefaultSuffix = QFileInfo(request.Folder).suffix();
  const QString target = dialogs_->SaveFileName(request);
  if (target.isEmpty()) return;
  // Saved where the user chose and left alone: a download is never run.
  // The download outlives this check, so it hangs on the network object.
  auto* download = new TURLDownloader(network_, network_);
  download->Url = location;
  download->LocalFile = target;
  EditorDialogs* dialogs = dialogs_;
  connect(download, &TURLDownloader::Done, download,
          [dialogs, download, location, target](const QString&, qint64 ms, bool ok) {
            dialogs->ShowMessage(
                Tr("Check Update"),
                TrFormat("Download from\n\n   %1\n\n\n\nto\n\n   %2\n\n%3 (%4 sec).", location,
                         target, Tr(ok ? "Successed" : "Failed"), FixedText(ms / 1000.0, 3)));
            download->deleteLater();
          });
  if (ShowDownload) ShowDownload(download);
  download->Start();
}

void TUpdateCheck::End(int status) {
  emit Finished(status);
  deleteLater();
}

}  // namespace tv::app
