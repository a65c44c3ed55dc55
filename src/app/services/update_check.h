// The update check: TURLDownloader fetches a file asynchronously (time-out,
// progress and done events; the interface never waits for the network) and
// TUpdateCheck fetches the maker's NewsFile.ini, reads it (news_file.h) and
// asks its questions through EditorDialogs.
//
// Nothing is fetched without a configured server (UpdateBaseUrl, empty by
// default), only http(s) addresses are fetched or opened, and downloaded
// files are never run.
//
// The transfer is a small HTTP/1.1 client of its own on the event loop, so
// that every byte a server sends passes one count: a server cannot make us
// hold more than a small read buffer, an answer over the cap ends the
// exchange whatever its encoding (length, chunks or until closed), and the
// time-out is one deadline for connection, headers and body together.
#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QSaveFile;
class QTcpSocket;
class QTimer;

namespace tv::app {

class EditorDialogs;

class TURLDownloader : public QObject {
  Q_OBJECT

 public:
  // The network object is not used for the transfer (see above); the
  // parameter stays so that callers keep one way to make a download.
  explicit TURLDownloader(QNetworkAccessManager* network, QObject* parent = nullptr);
  ~TURLDownloader() override;

  QString Url;
  QString LocalFile;
  int TimeOut = 1800000;  // milliseconds, for the whole exchange
  qint64 MaxBytes = -1;   // larger answers fail; -1: no cap

  // Starts the download; Done follows exactly once. The local file is
  // written atomically and only on success.
  void Start();
  bool TimedOut() const { return timedOut_; }
  // The server's HTTP status (0 when no server answered).
  int HttpStatus() const { return httpStatus_; }

 signals:
  void Progress(const QString& text, qint64 progressMax, qint64 progress);
  void Done(const QString& text, qint64 elapsedMs, bool success);

 private:
  void Finish(bool success);
  void Connect(const QUrl& url);
  void SendRequest();
  void OnReadyRead();
  void OnClosed();
  // Consumes received bytes; false once the exchange is over.
  bool Consume(const char* data, qint64 n);
  bool TakeLine(const char*& data, qint64& n, QByteArray& line, bool& complete);
  bool HeaderLine(const QByteArray& line);
  bool HeadersDone();
  bool Body(const char* data, qint64 n);
  void Fail() { Finish(false); }
  void CloseSocket();

  enum class Phase { Status, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers };

  QPointer<QTcpSocket> socket_;
  QUrl url_;
  Phase phase_ = Phase::Status;
  QByteArray line_;  // the line being received
  int headerLines_ = 0;
  qint64 headerBytes_ = 0;
  qint64 contentLength_ = -1;  // -1: not given
  bool chunked_ = false;
  qint64 chunkLeft_ = 0;
  QByteArray location_;
  int redirects_ = 0;
  QSaveFile* file_ = nullptr;
  QTimer* timer_ = nullptr;
  QElapsedTimer elapsed_;
  qint64 received_ = 0;
  bool timedOut_ = false;
  bool tooLarge_ = false;
  bool finished_ = false;
  int httpStatus_ = 0;
};

struct UpdateCheckSettings {
  QString BaseUrl;     // UpdateBaseUrl: "https://host/path", no trailing slash
  QString WorkFolder;  // with a trailing slash
  QString AppName;
  QString RunningVersion;  // dotted
  int TimeOut = 10000;     // the news file's download, milliseconds
  bool DeveloperMode = false;
};

inline constexpr const char* kNoUpdateServerText = "No update server is set.";

// One check; it deletes itself after Finished.
class TUpdateCheck : public QObject {
  Q_OBJECT

 public:
  TUpdateCheck(QNetworkAccessManager* network, EditorDialogs* dialogs, UpdateCheckSettings settings,
               QObject* parent = nullptr);

  // Opens an address in the browser (QDesktopServices by default; tests record).
  std::function<void(const QUrl&)> OpenUrl;
  // The outcome texts of verbose checks, for the status bar.
  std::function<void(const QString&)> StatusText;
  // Each download whose progress the user sees: the news file of a verbose
  // check, and the release saved in developer mode (which may outlive the
  // check). Its Progress and Done signals drive a progress bar.
  std::function<void(TURLDownloader*)> ShowDownload;

  // Verbose checks report every outcome; silent ones show only the news and
  // the question about a newer version.
  void Start(bool verbose);

 signals:
  void Finished(int status);

 private:
  void Evaluate(bool downloaded, bool serverAnswered);
  void End(int status);
  // Developer mode: the release itself, to a file the user names.
  void SaveRelease(const QString& location);

  QNetworkAccessManager* network_;
  EditorDialogs* dialogs_;
  UpdateCheckSettings settings_;
  bool verbose_ = false;
};

}  // namespace tv::app
