// The update check against a small HTTP server on 127.0.0.1: each answer of
// the server and what the check shows, opens and leaves behind.
#include "app/services/update_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/frame/ras_frame.h"
#include "app/services/shell_services.h"
#include "app_test_support.h"
#include "model/shell/app_info.h"

using namespace tv::app;
using tv::testing::ScriptedDialogs;

namespace {

// Answers every request with one canned reply: a body with 200, a 404, or
// nothing at all (a server that never answers).
class TinyServer : public QObject {
 public:
  // kServe answers 200 with body, kNotFound answers 404 with "gone", kSilent records the path and
  // never replies.
  enum Mode { kServe, kNotFound, kSilent };
  Mode mode = kServe;
  QByteArray body;
  // One path per request, in arrival order; tests read the last one and the count.
  QStringList paths;

  TinyServer() {
    // Port 0 lets the system pick a free port; Base reads it back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // Each readyRead is taken as one request; its path is the text between the first two
        // spaces, so "GET /tv/NewsFile.ini HTTP/1.1" gives "/tv/NewsFile.ini".
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          const QByteArray request = s->readAll();
          paths << QString::fromLatin1(request.split(' ').value(1));
          // The connection is left open with no reply, so the client must run into its time-out.
          if (mode == kSilent) return;
          const QByteArray status = mode == kServe ? "200 OK" : "404 Not Found";
          const QByteArray content = mode == kServe ? body : QByteArray("gone");
          // The reply has Content-Length and Connection: close, and the socket closes after
          // writing it.
          s->write("HTTP/1.1 " + status + "\r\nContent-Length: " +
                   QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" + content);
          s->disconnectFromHost();
        });
      }
    });
  }
  // The check appends "/NewsFile.ini" to this base, as the path recorded in
  // NewerVersionAsksAndOpensThePage shows.
  QString Base() const { return QString("http://127.0.0.1:%1/tv").arg(server_.serverPort()); }

 private:
  QTcpServer server_;
};

// A hostile server on its own thread (so it keeps sending while the event
// loop runs): one connection, a fixed start, then `repeat` sent again and
// again, every `pause` milliseconds, until the client goes away or the
// bounds (64 MB, 8 s) are reached.
class EndlessServer {
 public:
  EndlessServer(QByteArray start, QByteArray repeat, int pauseMs = 0)
      : start_(std::move(start)), repeat_(std::move(repeat)), pauseMs_(pauseMs) {
    // Plain POSIX sockets on loopback, so the thread can serve without a Qt event loop; port 0 is
    // bound and getsockname reads back the port the system chose.
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 1);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread starts last, once the socket listens and the port is known.
    thread_ = std::thread([this] { Serve(); });
  }
  ~EndlessServer() {
    ::shutdown(listen_, SHUT_RDWR);
    thread_.join();
    ::close(listen_);
  }
  QString Url() const { return QString("http://127.0.0.1:%1/tv/NewsFile.ini").arg(port_); }
  // True once the client closed the connection (a send failed).
  bool ClientLeft() const { return left_; }
  qint64 Sent() const { return sent_; }

 private:
  void Serve() {
    // Takes one connection only; if accept4 fails, as after shutdown, Serve returns and left_
    // stays false.
    const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    char request[4096];
    (void)::recv(c, request, sizeof request, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    bool ok = Send(c, start_);
    // Stops after 64 << 20 = 67,108,864 bytes sent or after 8 seconds, whichever comes first.
    while (ok && sent_ < (qint64{64} << 20) && std::chrono::steady_clock::now() < end) {
      ok = Send(c, repeat_);
      if (pauseMs_) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
    }
    // True only when a send failed or was partial; reaching a bound leaves it false, so ClientLeft
    // tells whether the client hung up.
    left_ = !ok;
    ::close(c);
  }
  bool Send(int c, const QByteArray& b) {
    // MSG_NOSIGNAL makes a send on a closed connection return an error instead of raising SIGPIPE
    // in the test process.
    const ssize_t n = ::send(c, b.constData(), static_cast<size_t>(b.size()), MSG_NOSIGNAL);
    if (n > 0) sent_ += n;
    // A partial send counts as a failure and ends the loop.
    return n == b.size();
  }

  QByteArray start_, repeat_;
  int pauseMs_;
  int listen_ = -1;
  quint16 port_ = 0;
  std::thread thread_;
  // Both are atomic because the test thread reads them while Serve writes them.
  std::atomic<bool> left_{false};
  std::atomic<qint64> sent_{0};
};

// Builds an INI answer: the given version and web address, a file size, a Feature section with
// FeatureNum=3 but entries 0 and 2 only, and one News entry.
QByteArray News(const char* version, const char* web = "https://example.test/get") {
  QByteArray t = "[tollvane]\nVersion=";
  t += version;
  t += "\nFileSize=2048\nWeb=";
  t += web;
  t += "\n[Feature]\nFeatureNum=3\nFeature0=One\nFeature2=Three\n[News]\nDate=2026.12.1\nNewsNum="
       "1\nNews0=Hello\n";
  return t;
}

}  // namespace

class UpdateCheckTest : public QObject {
  Q_OBJECT

  struct Outcome {
    // Stays -1 until Finished arrives; Run waits for a value of 0 or more.
    int status = -1;
    QStringList opened;
    QStringList statusTexts;
  };

  Outcome Run(const QString& base, bool verbose, ScriptedDialogs& dialogs, int timeOut = 10000,
              bool developer = false) {
    UpdateCheckSettings s{base, dir_.path() + "/", "tollvane", "1.2.10.0", timeOut, developer};
    auto* check = new TUpdateCheck(&network_, &dialogs, s);
    Outcome out;
    check->OpenUrl = [&out](const QUrl& u) { out.opened << u.toString(); };
    check->StatusText = [&out](const QString& t) { out.statusTexts << t; };
    connect(check, &TUpdateCheck::Finished, this, [&out](int status) { out.status = status; });
    check->Start(verbose);
    // QTRY macros return on failure, which will not compile in a function returning Outcome; the
    // void lambda takes that return, so on a time-out the failure is recorded and Run still goes
    // on.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(out.status >= 0, 15000); }();
    // The local copy never outlives the check.
    CheckNoLocalCopy();
    return out;
  }
  void CheckNoLocalCopy() { QVERIFY(!QFile::exists(dir_.path() + "/NewsFile.ini")); }

 private slots:
  void NewerVersionAsksAndOpensThePage() {
    server_.mode = TinyServer::kServe;
    server_.body = News("1.3.0.0");  // newer than 1.2.10.0 part by part
    // Both answers are tried: yes opens the web address, no opens nothing, and the status is 2
    // either way.
    for (bool yes : {true, false}) {
      ScriptedDialogs d;
      d.Confirms = {yes};
      const Outcome o = Run(server_.Base(), false, d);
      QCOMPARE(o.status, 2);
      // An empty list shows the scripted answer was used, so the question was asked.
      QVERIFY(d.Confirms.empty());
      QVERIFY(d.Unexpected.isEmpty());
      // The news box shows even for a silent check, then the question.
      QCOMPARE(d.Messages, QStringList{"Check Update: News :\n\n2026.12.1\n\nHello\n\n"});
      QCOMPARE(o.opened, yes ? QStringList{"https://example.test/get"} : QStringList{});
    }
    QCOMPARE(server_.paths.last(), QString("/tv/NewsFile.ini"));
  }

  void DeveloperModeSavesTheReleaseWhereAsked() {
    server_.mode = TinyServer::kServe;
    // The release address points back at this server, so the downloaded file must equal this body
    // byte for byte.
    server_.body = News("1.3.0.0") + "[tollvane]\n";
    server_.body.replace("FileSize=2048\n",
                         "FileSize=2048\nLocation=" + server_.Base().toUtf8() + "/release.bin\n");
    const QString target = dir_.path() + "/saved.bin";
    ScriptedDialogs d;
    d.Confirms = {true};
    d.SaveFiles = {target};
    Run(server_.Base(), false, d, 10000, true);
    QVERIFY(d.Messages.value(0).contains("Location : " + server_.Base() + "/release.bin"));
    // The download goes on after Finished, so the test waits for its result message, the third.
    QTRY_VERIFY_WITH_TIMEOUT(d.Messages.size() == 3, 10000);
    QVERIFY(d.Messages[2].startsWith("Check Update: Download from\n\n   " + server_.Base() +
                                     "/release.bin"));
    QVERIFY(d.Messages[2].contains("Succeeded ("));
    QCOMPARE(server_.paths.last(), QString("/tv/release.bin"));
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), server_.body);
    // Not made runnable.
    QVERIFY(!(saved.permissions() & (QFile::ExeOwner | QFile::ExeUser)));
  }

  void NonWebAddressesAreNeverOpened() {
    server_.mode = TinyServer::kServe;
    // Version 9.0 is newer and the answer is yes, yet the file address is not opened.
    server_.body = News("9.0", "file:///etc/passwd");
    ScriptedDialogs d;
    d.Confirms = {true};
    QCOMPARE(Run(server_.Base(), false, d).opened, QStringList{});
  }

  void SameOrOlderVersion() {
    server_.mode = TinyServer::kServe;
    for (const char* v : {"1.2.10.0", "1.2.9.99"}) {
      server_.body = News(v);
      ScriptedDialogs silent;
      QCOMPARE(Run(server_.Base(), false, silent).status, 1);
      QCOMPARE(silent.Messages.size(), 1);  // only the news
      ScriptedDialogs verbose;
      const Outcome o = Run(server_.Base(), true, verbose);
      QCOMPARE(o.statusTexts, QStringList{"There is no newer Version."});
      QCOMPARE(verbose.Messages.value(1), QString("Check Update: There is no newer Version."));
      QVERIFY(verbose.Unexpected.isEmpty());
    }
  }

  void NoUsableInformation() {
    struct Case {
      TinyServer::Mode mode;
      QByteArray body;
      const char* statusText;
    };
    // Cases: no version in the answer, a 404, and a body of 300 KiB; each gives status 0, nothing
    // shown when silent, and the connection message when verbose.
    const Case cases[] = {
        {TinyServer::kServe, "[tollvane]\nWeb=https://x.test/\n", "Find no Update Info."},
        {TinyServer::kNotFound, "", "Find no Update Info."},
        {TinyServer::kServe, QByteArray(300 * 1024, 'x'), "Find no Update Info."},  // over the cap
    };
    for (const Case& c : cases) {
      server_.mode = c.mode;
      server_.body = c.body;
      ScriptedDialogs silent;
      QCOMPARE(Run(server_.Base(), false, silent).status, 0);
      QVERIFY(silent.Messages.isEmpty());
      ScriptedDialogs verbose;
      const Outcome o = Run(server_.Base(), true, verbose);
      QCOMPARE(o.statusTexts, QStringList{c.statusText});
      QCOMPARE(verbose.Messages, QStringList{"Check Update: There may be no Internet Connection."});
    }
  }

  void ServerThatNeverAnswersTimesOut() {
    server_.mode = TinyServer::kSilent;
    ScriptedDialogs silent;
    // A 300 ms time-out ends the wait on the silent server.
    QCOMPARE(Run(server_.Base(), false, silent, 300).status, 0);
    QVERIFY(silent.Messages.isEmpty());
    ScriptedDialogs verbose;
    const Outcome o = Run(server_.Base(), true, verbose, 300);
    QCOMPARE(o.statusTexts, QStringList{"There may be no Internet Connection."});
    QCOMPARE(verbose.Messages.size(), 1);
  }

  void NothingIsFetchedWithoutAServer() {
    const int before = server_.paths.size();
    // An empty base and a non-HTTP base each end with status 0 before any request; the path count
    // below proves the server was never asked.
    for (const QString& base : {QString(), QString("ftp://example.test")}) {
      ScriptedDialogs silent;
      QCOMPARE(Run(base, false, silent).status, 0);
      QVERIFY(silent.Messages.isEmpty());
      ScriptedDialogs verbose;
      Run(base, true, verbose);
      QCOMPARE(verbose.Messages, QStringList{"Check Update: No update server is set."});
    }
    QCOMPARE(server_.paths.size(), before);
  }

  void DownloaderReportsProgressAndKeepsNoPartialFile() {
    server_.mode = TinyServer::kServe;
    // A 5000-byte body, fetched first with 200 and then with the 404 mode.
    server_.body = QByteArray(5000, 'a');
    const QString target = dir_.path() + "/plain.bin";
    for (TinyServer::Mode mode : {TinyServer::kServe, TinyServer::kNotFound}) {
      server_.mode = mode;
      TURLDownloader d(&network_);
      d.Url = server_.Base() + "/file.bin";
      d.LocalFile = target;
      int progress = 0;
      qint64 lastMax = 0, last = 0;
      bool done = false, ok = false;
      connect(&d, &TURLDownloader::Progress, this, [&](const QString&, qint64 max, qint64 got) {
        ++progress;
        lastMax = max;
        last = got;
      });
      connect(&d, &TURLDownloader::Done, this, [&](const QString&, qint64, bool success) {
        done = true;
        ok = success;
      });
      d.Start();
      QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
      QCOMPARE(ok, mode == TinyServer::kServe);
      // The file exists only on success, so the 404 leaves no file behind.
      QCOMPARE(QFile::exists(target), ok);
      if (ok) {
        QVERIFY(progress > 0);
        // The last progress report gives the total and the received count, both 5000.
        QCOMPARE(lastMax, 5000);
        QCOMPARE(last, 5000);
        QCOMPARE(QFileInfo(target).size(), 5000);
        QFile::remove(target);
      }
    }
  }

  // Answers that never end: each is given up at its bound, long before the
  // time-out, with nothing kept and the connection closed.
  void EndlessAnswersAreCutOff() {
    struct Case {
      const char* name;
      QByteArray start, repeat;
      int pauseMs;
      int timeOut;
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // The first five cases break a size bound: bodies pass MaxBytes, the header cases grow one
    // line or add lines without end. The last stays within bounds and is ended by its 600 ms
    // time-out.
    const Case cases[] = {
        {"chunked body", ok + "Transfer-Encoding: chunked\r\n\r\n",
         "4000\r\n" + QByteArray(0x4000, 'x') + "\r\n", 0, 20000},
        {"body without length", ok + "Connection: close\r\n\r\n", QByteArray(65536, 'x'), 0, 20000},
        {"one header line", ok + "X-Long: ", QByteArray(65536, 'a'), 0, 20000},
        {"header lines", ok, "X-More: aaaaaaaa\r\n", 0, 20000},
        {"status line", "HTTP/1.1 200 ", QByteArray(65536, ' '), 0, 20000},
        // Within every bound but slow: the time-out ends it, headers included.
        {"slow header", ok + "X-Slow: ", "a", 20, 600},
    };
    const QString target = dir_.path() + "/endless.ini";
    for (const Case& c : cases) {
      EndlessServer server(c.start, c.repeat, c.pauseMs);
      TURLDownloader d(&network_);
      d.Url = server.Url();
      d.LocalFile = target;
      d.TimeOut = c.timeOut;
      // 256 * 1024 = 262,144 bytes.
      d.MaxBytes = 256 * 1024;
      bool done = false, success = true;
      connect(&d, &TURLDownloader::Done, this, [&](const QString&, qint64, bool s) {
        done = true;
        success = s;
      });
      QElapsedTimer t;
      t.start();
      d.Start();
      QTRY_VERIFY2_WITH_TIMEOUT(done, c.name, 10000);
      QVERIFY2(!success, c.name);
      // Under 5 seconds, although the size cases allow 20 seconds: the bound ends them, not the
      // clock.
      QVERIFY2(t.elapsed() < 5000, c.name);
      // TimedOut is expected only for the slow case, the only one with a pause.
      QCOMPARE(d.TimedOut(), c.pauseMs != 0);
      QVERIFY2(!QFile::exists(target), c.name);
      // The server finds the connection closed.
      QTRY_VERIFY2_WITH_TIMEOUT(server.ClientLeft(), c.name, 5000);
      // The server's own bound is 64 MB; staying under 32 MB shows the client stopped reading well
      // before it.
      QVERIFY2(server.Sent() < (qint64{32} << 20), c.name);
    }
  }

  void AUserCheckShowsItsProgressBarWhileItRuns() {
    server_.mode = TinyServer::kServe;
    server_.body = News("0.0.0.1");  // older than this program
    // Pointed into the temporary folder for the frame below and reset to empty after the block.
    tv::SetExecutablePathForTesting((dir_.path() + "/tollvane").toStdString());
    {
      TRasFrame frame(tv::testing::TestFrameServices());
      ScriptedDialogs d;
      frame.SetDialogs(&d);
      MakerSettings maker;
      maker.UpdateBaseUrl = server_.Base();
      TShellServices shell(frame, maker);
      shell.OpenUrl = [](const QUrl&) {};
      QProgressBar* bar = shell.UpdateProgress();
      QCOMPARE(bar->objectName(), QString("prgsUpdateCheck"));
      QVERIFY(bar->isHidden());
      int highest = 0;
      connect(bar, &QProgressBar::valueChanged, this,
              [&highest](int v) { highest = std::max(highest, v); });

      // A silent check shows no bar (only its news box).
      shell.StartupCheck();
      QVERIFY(bar->isHidden());
      QTRY_COMPARE_WITH_TIMEOUT(d.Messages.size(), 1, 15000);
      QVERIFY(bar->isHidden());

      // "Check Update": the bar at 0 at once, the download's progress, gone
      // when the check is over.
      shell.CheckUpdate();
      // The bar is shown at once, before any answer arrives.
      QVERIFY(!bar->isHidden());
      QCOMPARE(bar->value(), 0);
      QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), 15000);
      // The download's total, the body's size, becomes the bar's maximum and its highest value.
      QCOMPARE(bar->maximum(), int(server_.body.size()));
      QCOMPARE(highest, int(server_.body.size()));
      // The startup check's news box is the first of the three messages.
      QCOMPARE(d.Messages.size(), 3);  // news box, "There is no newer Version."
      QCOMPARE(d.Messages.last(), QString("Check Update: There is no newer Version."));
    }
    tv::SetExecutablePathForTesting("");
  }

 private:
  QTemporaryDir dir_;
  QNetworkAccessManager network_;
  TinyServer server_;
};

QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
