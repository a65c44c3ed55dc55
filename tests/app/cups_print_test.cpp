// Printing through a CUPS queue, the way a user prints to a printer: the
// test starts a private scheduler (its own folder and socket, nothing of the
// machine's printing set-up is touched) with one queue whose device is a
// file and whose driver passes the job's PDF through unchanged. The pages
// that arrive there are rasterised with pdftoppm and checked like the PDF
// files of the printer test. Without a scheduler binary the test is skipped
// (it fails instead when TOLLVANE_REQUIRE_TOOLS=1, as in CI).
#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <memory>

#include "app/print/ras_printer.h"
#include "model/shell/app_info.h"
#include "print_probes.h"

using namespace tv;
using namespace tv::app;
using namespace tv::testing;

namespace {

constexpr int kDpi = 100;
constexpr char kQueue[] = "TollvaneTest";

// A driver for a printer that takes PDF as it is: its one filter copies the
// job through (the scheduler runs no filter for a job already in the
// printer's format, and then writes nothing to a file device). Its only page size, 4 x 3
// inches with no unprintable border, is 400 x 300 printer pixels at kDpi.
constexpr char kPpd[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TVTEST.PPD"
*Manufacturer: "Tollvane"
*Product: "(Test Queue)"
*ModelName: "Tollvane Test Queue"
*ShortNickName: "Tollvane Test Queue"
*NickName: "Tollvane Test Queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 tollvane-pass"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: w288h216
*PageSize w288h216/4 x 3 in: "<</PageSize[288 216]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: w288h216
*PageRegion w288h216/4 x 3 in: "<</PageSize[288 216]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: w288h216
*ImageableArea w288h216/4 x 3 in: "0 0 288 216"
*DefaultPaperDimension: w288h216
*PaperDimension w288h216/4 x 3 in: "288 216"
)PPD";

// Filter arguments: job, user, title, copies, options and the file (stdin when absent).
constexpr char kPassFilter[] = R"(#!/bin/sh
if [ -n "$6" ]; then exec cat -- "$6"; else exec cat; fi
)";

bool WriteText(const QString& path, const QByteArray& text,
               QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                         QFile::ReadOther) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.setPermissions(mode);
}

// A scheduler of our own: configuration, spool, logs and socket in a
// temporary folder, one queue writing to Output().
class PrivateScheduler {
 public:
  ~PrivateScheduler() { Stop(); }

  // Empty when the scheduler runs and answers on its socket; otherwise why not.
  QString Start() {
    const QString cupsd =
        QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    if (cupsd.isEmpty()) return "no CUPS scheduler (cupsd) is installed";
    if (!dir_.isValid()) return "no temporary folder";
    // As root the scheduler runs its helpers as an unprivileged user: they
    // must reach the folder.
    QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFile::ReadOther |
                                           QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QDir d(dir_.path());
    for (const char* sub : {"conf/ppd", "spool", "cache", "state", "log", "out", "bin/filter"})
      if (!d.mkpath(sub)) return QStringLiteral("cannot create %1").arg(sub);
    // The scheduler's helper folder: the system's helpers and our filter.
    for (const char* sub : {"daemon", "backend", "notifier"})
      QFile::link(QStringLiteral("/usr/lib/cups/%1").arg(sub),
                  d.filePath(QStringLiteral("bin/%1").arg(sub)));
    QFile::setPermissions(d.filePath("out"), QFile::permissions(d.filePath("out")) |
                                                 QFile::WriteOther | QFile::ExeOther);
    const QString files =
        QStringLiteral(
            "ServerRoot %1/conf\nCacheDir %1/cache\nDataDir /usr/share/cups\n"
            "RequestRoot %1/spool\nStateDir %1/state\nTempDir %1/spool\n"
            "ServerBin %1/bin\nPrintcap %1/printcap\nAccessLog %1/log/access_log\n"
            "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
            "FileDevice Yes\n")
            .arg(dir_.path());
    const QString conf = QStringLiteral(
                             "Listen %1\nBrowsing No\nWebInterface No\nLogLevel info\n"
                             "DefaultAuthType None\nPreserveJobFiles Yes\nDirtyCleanInterval 0\n"
                             "<Location />\nOrder allow,deny\nAllow all\n</Location>\n")
                             .arg(Socket());
    const QString printers = QStringLiteral(
                                 "<DefaultPrinter %1>\nInfo Tollvane test queue\n"
                                 "DeviceURI file://%2\nState Idle\nAccepting Yes\nShared No\n"
                                 "JobSheets none none\nOpPolicy default\nErrorPolicy abort-job\n"
                                 "</DefaultPrinter>\n")
                                 .arg(kQueue, Output());
    if (!WriteText(d.filePath("cups-files.conf"), files.toUtf8()) ||
        !WriteText(d.filePath("cupsd.conf"), conf.toUtf8()) ||
        !WriteText(d.filePath("conf/printers.conf"), printers.toUtf8()) ||
        !WriteText(d.filePath(QStringLiteral("conf/ppd/%1.ppd").arg(kQueue)), kPpd) ||
        !WriteText(d.filePath("bin/filter/tollvane-pass"), kPassFilter,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
      return "cannot write the scheduler's configuration";

    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies takes its scheduler with it.
    cupsd_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    cupsd_.start(cupsd,
                 {"-f", "-c", d.filePath("cupsd.conf"), "-s", d.filePath("cups-files.conf")});
    if (!cupsd_.waitForStarted(5000)) return "cupsd did not start: " + cupsd_.errorString();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
      if (cupsd_.state() == QProcess::NotRunning)
        return "cupsd ended at once: " + QString::fromLocal8Bit(cupsd_.readAll()) + Log();
      QLocalSocket probe;
      probe.connectToServer(Socket());
      if (probe.waitForConnected(200)) return {};
      QThread::msleep(50);
    }
    return "cupsd does not answer on its socket. " + Log();
  }

  void Stop() {
    if (cupsd_.state() == QProcess::NotRunning) return;
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(5000)) cupsd_.kill();
    cupsd_.waitForFinished(2000);
  }

  QString Socket() const { return dir_.filePath("cups.sock"); }
  QString Output() const { return dir_.filePath("out/job.pdf"); }
  QString Spool() const { return dir_.filePath("spool"); }
  QString Folder() const { return dir_.path(); }
  QString Log() const {
    QFile f(dir_.filePath("log/error_log"));
    return f.open(QIODevice::ReadOnly) ? "Scheduler log:\n" + QString::fromLocal8Bit(f.readAll())
                                       : QString();
  }

  // The job files the scheduler keeps (their names start with 'c'), once
  // `count` of them are written or after `ms`.
  QStringList JobControlFiles(int count = 0, int ms = 0) const {
    QElapsedTimer t;
    t.start();
    for (;;) {
      const QStringList files = QDir(Spool()).entryList({"c*"}, QDir::Files, QDir::Name);
      if (files.size() >= count || t.elapsed() >= ms) return files;
      QThread::msleep(50);
    }
  }

  // Waits for a complete PDF at Output(): it ends with %%EOF and stops growing.
  bool WaitForOutput(int ms) const {
    QElapsedTimer t;
    t.start();
    qint64 last = -1;
    while (t.elapsed() < ms) {
      QFile f(Output());
      if (f.open(QIODevice::ReadOnly)) {
        const QByteArray all = f.readAll();
        if (all.trimmed().endsWith("%%EOF") && all.size() == last) return true;
        last = all.size();
      }
      QThread::msleep(100);
    }
    return false;
  }

 private:
  QTemporaryDir dir_{QDir::tempPath() + "/tvcups-XXXXXX"};  // short: socket paths are limited
  QProcess cupsd_;
};

}  // namespace

class CupsPrintTest : public QObject {
  Q_OBJECT

  std::unique_ptr<PrivateScheduler> cups_;
  QString unavailable_;

  // Skips (or fails under TOLLVANE_REQUIRE_TOOLS=1) when the scheduler, the
  // queue or pdftoppm is not there.
  bool Available() {
    QString why = unavailable_;
    if (why.isEmpty() && access("/usr/bin/pdftoppm", X_OK) != 0) why = "pdftoppm is missing";
    if (why.isEmpty()) return true;
    if (qEnvironmentVariable("TOLLVANE_REQUIRE_TOOLS") == "1")
      QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    else
      QTest::qSkip(qPrintable("no print queue to test with: " + why), __FILE__, __LINE__);
    return false;
  }

  ScriptedPrint Answers(const PrintChoice& choice) {
    ScriptedPrint q;
    q.Answer = choice;
    // As chosen in the print dialog: the queue, its paper, no extra margins.
    q.SetUp = [](QPrinter& printer) {
      printer.setPrinterName(kQueue);
      printer.setResolution(kDpi);
      printer.setPageLayout(QPageLayout(QPrinterInfo::printerInfo(kQueue).defaultPageSize(),
                                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    };
    return q;
  }

 private slots:
  void initTestCase() {
    cups_ = std::make_unique<PrivateScheduler>();
    unavailable_ = cups_->Start();
    if (!unavailable_.isEmpty()) return;
    // Set before Qt's print support first asks for printers: the client
    // library reads it once.
    qputenv("CUPS_SERVER", cups_->Socket().toLocal8Bit());
    if (!QPrinterInfo::availablePrinterNames().contains(kQueue))
      unavailable_ = "the private scheduler's queue is not listed. " + cups_->Log();
  }
  void cleanupTestCase() { cups_.reset(); }

  // Jobs through the queue: several pages with the overlap, and Test mode's
  // outlines. The preview is shown the queue's own page size.
  void QueuePrintsPagesAsLaidOut() {
    if (!Available()) return;
    PrintChoice outlines = Choice(PrintSize::FitToPage);
    outlines.TestMode = true;
    const struct {
      const char* name;
      Bitmap picture;
      PrintChoice choice;
      int pages;
      std::vector<Probe> probes;
    } jobs[] = {
        // 700 x 500 at one picture pixel per printer pixel, overlap 20: pages
        // start at x 0 / 380 and y 0 / 280; red up to x 390.
        {"original size over 2 x 2 pages",
         TwoColourPicture(700, 500, 390),
         Choice(PrintSize::OriginalSize, 70, 20),
         4,
         {{0, 385, 10, Red},
          {0, 399, 299, Green},
          {1, 6, 10, Red},
          {1, 14, 10, Green},
          {1, 318, 10, Green},
          {1, 322, 10, White},
          {2, 10, 218, Red},
          {2, 10, 222, White},
          {3, 318, 218, Green},
          {3, 322, 218, White}}},
        // 200 x 100 fitted: the black outline of (0, 50, 400, 250) only.
        {"Test mode",
         TwoColourPicture(200, 100, 100),
         outlines,
         1,
         {{0, 200, 50, Black},
          {0, 200, 249, Black},
          {0, 0, 150, Black},
          {0, 399, 150, Black},
          {0, 200, 51, White},
          {0, 200, 150, White},
          {0, 200, 48, White}}},
    };
    int jobNo = 0;
    for (const auto& job : jobs) {
      QFile::remove(cups_->Output());
      ScriptedPrint q = Answers(job.choice);
      QPrinter printer(QPrinter::HighResolution);
      q.SetUp(printer);  // the queue as the system's default: the preview shows its page
      QVERIFY2(TRasPrinter().PrintBitmap(job.picture, printer, q), job.name);
      QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
      QCOMPARE(q.Shown.PW, 400);
      QCOMPARE(q.Shown.PH, 300);
      ++jobNo;
      if (!cups_->WaitForOutput(30000)) {
        qInfo().noquote() << cups_->Log();
        QFAIL(qPrintable(QStringLiteral("%1: no output from the queue").arg(job.name)));
      }
      QTemporaryDir pngs;
      const QList<QImage> got = Rasterise(cups_->Output(), pngs.path(), kDpi);
      QVERIFY2(got.size() == job.pages,
               qPrintable(QStringLiteral("%1: %2 pages").arg(job.name).arg(got.size())));
      const QString failed = FailedProbe(got, job.probes);
      QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("%1: ").arg(job.name) + failed));
    }
    // Each job reached the scheduler under the program's job title.
    const QStringList control = cups_->JobControlFiles(jobNo, 10000);
    QCOMPARE(control.size(), jobNo);
    const QByteArray title = (QString::fromStdString(AppName()) + " Printing").toUtf8();
    for (const QString& name : control) {
      QFile f(QDir(cups_->Spool()).filePath(name));
      QVERIFY(f.open(QIODevice::ReadOnly));
      QVERIFY2(f.readAll().contains(title), qPrintable(name));
    }
  }

  // Cancel in the print dialog or the preview: no job reaches the queue.
  void CancelSendsNoJob() {
    if (!Available()) return;
    const QStringList before = cups_->JobControlFiles();
    for (const bool previewCancelled : {false, true}) {
      ScriptedPrint q = Answers(Choice(PrintSize::FitToPage));
      q.AcceptPrinter = previewCancelled;
      q.AcceptPreview = !previewCancelled;
      QPrinter printer(QPrinter::HighResolution);
      QVERIFY(!TRasPrinter().PrintBitmap(TwoColourPicture(20, 10, 5), printer, q));
      QCOMPARE(q.Previews, 1);  // the preview comes before the print dialog
    }
    QCOMPARE(cups_->JobControlFiles(before.size() + 1, 500), before);
  }
};

QTEST_MAIN(CupsPrintTest)
#include "cups_print_test.moc"
