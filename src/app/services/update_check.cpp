#include "app/services/update_check.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "app/context/editor_dialogs.h"
#include "app/i18n/tr.h"
#include "model/shell/news_file.h"

namespace tv::app {

namespace {

// Bounds on what a server may send before the body: longer lines or more of
// them end the exchange (a news file's server sends a handful of short ones).
constexpr int kMaxLineBytes = 8 * 1024;
constexpr int kMaxHeaderLines = 100;
constexpr qint64 kMaxHeaderBytes = 64 * 1024;
constexpr qint64 kReadChunk = 16 * 1024;  // also the socket's read buffer
constexpr int kMaxRedirects = 5;

}  // namespace

TURLDownloader::TURLDownloader(QNetworkAccessManager*, QObject* parent) : QObject(parent) {}

TURLDownloader::~TURLDownloader() {
  // Going away mid-download (program exit): end quietly, no Done.
  finished_ = true;
  CloseSocket();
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
  // One deadline for everything: connecting, redirects, headers and body.
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] {
    timedOut_ = true;
    emit Progress(Tr("Download Time out"), 0, 0);
    Fail();
  });
  timer_->start(TimeOut);
  Connect(QUrl(Url));
}

void TURLDownloader::Connect(const QUrl& url) {
  CloseSocket();
  url_ = url;
  phase_ = Phase::Status;
  line_.clear();
  headerLines_ = 0;
  headerBytes_ = 0;
  contentLength_ = -1;
  chunked_ = false;
  chunkLeft_ = 0;
  location_.clear();
  httpStatus_ = 0;
  const bool secure = url.scheme().compare("https", Qt::CaseInsensitive) == 0;
  if (url.host().isEmpty() || (secure && !QSslSocket::supportsSsl())) {
    QTimer::singleShot(0, this, [this] { Fail(); });
    return;
  }
  QSslSocket* tls = secure ? new QSslSocket(this) : nullptr;
  socket_ = tls ? tls : new QTcpSocket(this);
  // Qt stops reading from the connection while this much waits unread.
  socket_->setReadBufferSize(kReadChunk);
  connect(socket_, &QTcpSocket::readyRead, this, &TURLDownloader::OnReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, &TURLDownloader::OnClosed);
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    // A server closing after the body is the normal end of an answer
    // without a length.
    if (e == QAbstractSocket::RemoteHostClosedError)
      OnClosed();
    else
      Fail();
  });
  if (tls) {
    connect(tls, &QSslSocket::encrypted, this, &TURLDownloader::SendRequest);
    tls->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
  } else {
    connect(socket_, &QTcpSocket::connected, this, &TURLDownloader::SendRequest);
    socket_->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
  }
}

void TURLDownloader::SendRequest() {
  if (!socket_) return;
  QByteArray target = url_.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url_.hasQuery()) target += "?" + url_.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = "[" + host + "]";  // an IPv6 address
  if (url_.port() > 0) host += ":" + QByteArray::number(url_.port());
  // Identity encoding: the bytes counted are the bytes stored.
  socket_->write("GET " + target + " HTTP/1.1\r\nHost: " + host +
                 "\r\nUser-Agent: tollvane\r\nAccept-Encoding: identity\r\n"
                 "Connection: close\r\n\r\n");
}

void TURLDownloader::OnReadyRead() {
  char buf[kReadChunk];
  while (socket_ && !finished_) {
    const qint64 n = socket_->read(buf, sizeof buf);
    if (n <= 0) return;
    if (!Consume(buf, n)) return;
  }
}

void TURLDownloader::OnClosed() {
  if (finished_ || !socket_) return;
  // Anything still buffered belongs to the answer.
  OnReadyRead();
  if (finished_) return;
  // Only an answer without length or chunks ends with the connection.
  Finish(phase_ == Phase::Body && contentLength_ < 0 && !chunked_);
}

bool TURLDownloader::TakeLine(const char*& data, qint64& n, QByteArray& line, bool& complete) {
  const char* nl = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(n)));
  const qint64 take = nl ? nl - data + 1 : n;
  headerBytes_ += take;
  if (line_.size() + take > kMaxLineBytes || headerBytes_ > kMaxHeaderBytes) {
    Fail();
    return false;
  }
  line_.append(data, take);
  data += take;
  n -= take;
  complete = nl != nullptr;
  if (complete) {
    line = line_.trimmed();
    line_.clear();
  }
  return true;
}

bool TURLDownloader::Consume(const char* data, qint64 n) {
  while (n > 0 && !finished_) {
    if (phase_ == Phase::Body || phase_ == Phase::ChunkData) {
      qint64 take = n;
      if (phase_ == Phase::ChunkData) take = std::min(n, chunkLeft_);
      if (contentLength_ >= 0) take = std::min(take, contentLength_ - received_);
      if (!Body(data, take)) return false;
      data += take;
      n -= take;
      if (phase_ == Phase::ChunkData && (chunkLeft_ -= take) == 0) phase_ = Phase::ChunkEnd;
      if (contentLength_ >= 0 && received_ == contentLength_) {
        Finish(true);
        return false;
      }
      if (phase_ == Phase::Body && n > 0) return true;  // bytes past the length: ignored
      continue;
    }
    QByteArray line;
    bool complete = false;
    if (!TakeLine(data, n, line, complete)) return false;
    if (!complete) return true;
    switch (phase_) {
      case Phase::Status: {
        // "HTTP/1.1 200 OK"
        const QList<QByteArray> parts = line.split(' ');
        bool ok = false;
        httpStatus_ = parts.size() >= 2 && parts[0].startsWith("HTTP/") ? parts[1].toInt(&ok) : 0;
        if (!ok || httpStatus_ < 100 || httpStatus_ > 999) {
          httpStatus_ = 0;
          Fail();
          return false;
        }
        phase_ = Phase::Headers;
        break;
      }
      case Phase::Headers:
        if (line.isEmpty()) {
          if (!HeadersDone()) return false;
        } else if (++headerLines_ > kMaxHeaderLines || !HeaderLine(line)) {
          Fail();
          return false;
        }
        break;
      case Phase::ChunkSize: {
        bool ok = false;
        const qsizetype semicolon = line.indexOf(';');  // chunk extensions follow it
        const QByteArray hex = (semicolon >= 0 ? line.left(semicolon) : line).trimmed();
        chunkLeft_ = hex.size() <= 15 ? hex.toLongLong(&ok, 16) : 0;
        if (!ok || chunkLeft_ < 0) {
          Fail();
          return false;
        }
        phase_ = chunkLeft_ == 0 ? Phase::Trailers : Phase::ChunkData;
        // The size lines count against the header bound only per line.
        headerBytes_ = 0;
        break;
      }
      case Phase::ChunkEnd:
        if (!line.isEmpty()) {
          Fail();
          return false;
        }
        phase_ = Phase::ChunkSize;
        headerBytes_ = 0;
        break;
      case Phase::Trailers:
        if (line.isEmpty()) {
          Finish(true);
          return false;
        }
        if (++headerLines_ > kMaxHeaderLines) {
          Fail();
          return false;
        }
        break;
      default:
        break;
    }
  }
  return !finished_;
}

bool TURLDownloader::HeaderLine(const QByteArray& line) {
  const int colon = line.indexOf(':');
  if (colon <= 0) return false;
  const QByteArray name = line.left(colon).trimmed().toLower();
  const QByteArray value = line.mid(colon + 1).trimmed();
  if (name == "content-length") {
    bool ok = false;
    contentLength_ = value.toLongLong(&ok);
    if (!ok || contentLength_ < 0) return false;
  } else if (name == "transfer-encoding") {
    chunked_ = value.toLower().contains("chunked");
  } else if (name == "location") {
    location_ = value;
  }
  return true;
}

bool TURLDownloader::HeadersDone() {
  if (httpStatus_ >= 100 && httpStatus_ < 200) {
    // An interim answer: the real one follows.
    phase_ = Phase::Status;
    return true;
  }
  const bool redirect = httpStatus_ == 301 || httpStatus_ == 302 || httpStatus_ == 303 ||
                        httpStatus_ == 307 || httpStatus_ == 308;
  if (redirect && !location_.isEmpty()) {
    const QUrl next = url_.resolved(QUrl::fromEncoded(location_));
    // Redirects may not leave https for http, nor go anywhere but the web.
    const bool lessSafe = url_.scheme().compare("https", Qt::CaseInsensitive) == 0 &&
                          next.scheme().compare("https", Qt::CaseInsensitive) != 0;
    if (++redirects_ > kMaxRedirects || lessSafe || !IsWebAddress(next.toString().toStdString())) {
      Fail();
      return false;
    }
    // Leave the socket's handlers first: the old connection may still report.
    QTimer::singleShot(0, this, [this, next] {
      if (!finished_) Connect(next);
    });
    CloseSocket();
    return false;
  }
  if (httpStatus_ != 200) {
    Fail();
    return false;
  }
  if (chunked_) contentLength_ = -1;  // the chunks say where the body ends
  if (MaxBytes >= 0 && contentLength_ > MaxBytes) {
    tooLarge_ = true;
    Fail();
    return false;
  }
  phase_ = chunked_ ? Phase::ChunkSize : Phase::Body;
  headerBytes_ = 0;
  if (contentLength_ == 0) {
    Finish(true);
    return false;
  }
  return true;
}

bool TURLDownloader::Body(const char* data, qint64 n) {
  received_ += n;
  if (MaxBytes >= 0 && received_ > MaxBytes) {
    tooLarge_ = true;
    Fail();
    return false;
  }
  if (file_->write(data, n) != n) {
    Fail();
    return false;
  }
  // Reported per chunk; a size the server did not give is reported as unknown.
  if (!timedOut_)
    emit Progress(Tr("Downloading File..."), contentLength_ >= received_ ? contentLength_ : -1,
                  received_);
  return true;
}

void TURLDownloader::CloseSocket() {
  if (!socket_) return;
  QTcpSocket* s = socket_;
  socket_ = nullptr;
  s->disconnect(this);
  s->abort();
  s->deleteLater();
}

void TURLDownloader::Finish(bool success) {
  if (finished_) return;
  finished_ = true;
  if (timer_) timer_->stop();
  CloseSocket();
  if (file_) {
    if (success)
      success = file_->commit();
    else
      file_->cancelWriting();
    delete file_;
    file_ = nullptr;
  }
  emit Done(success ? Tr("Download Succeeded.") : Tr("Download Failed."), elapsed_.elapsed(),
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
                         target, Tr(ok ? "Succeeded" : "Failed"), FixedText(ms / 1000.0, 3)));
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
