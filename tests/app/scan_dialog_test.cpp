// The scanner import through SANE's "test" backend: the devices it reports,
// its options in the dialog, and a scan of a known area at a known resolution.
#include "app/dialogs/scan_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QtTest>

#include "model/document/file_commands.h"
#include "model/document/ras_image_manager.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace tv;
using namespace tv::app;

namespace {
// SANE's backends leave a few bytes behind in code they unload at sane_exit,
// where no suppression can name them: allocations made meanwhile are not
// counted as leaks.
struct SaneLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
  SaneLeaksIgnored() { __lsan_disable(); }
  ~SaneLeaksIgnored() { __lsan_enable(); }
#endif
};
}  // namespace

class ScanDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir config_;

  void UseBackends(const QByteArray& dllConf) {
    QFile f(config_.filePath("dll.conf"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dllConf);
  }

  // A session on the test backend, or a skip where SANE is not installed.
  bool OpenSession(SaneSession& s) {
    std::string error;
    if (!s.Open(error)) return false;
    return true;
  }

 private slots:
  void initTestCase() {
    // Only the backends named here: no real scanner is probed.
    qputenv("SANE_CONFIG_DIR", config_.path().toUtf8());
  }

  void ScansTheChosenAreaAtTheChosenResolution() {
    SaneLeaksIgnored ignored;
    UseBackends("test\n");
    SaneSession session;
    if (!OpenSession(session)) QSKIP("no SANE library on this machine");
    std::string error;
    const std::vector<SaneDeviceInfo> devices = session.Devices(error);
    QVERIFY2(!devices.empty(), error.c_str());
    QCOMPARE(QString::fromStdString(devices[0].Name).left(5), QString("test:"));

    TScanSourceDlg dlg(session, devices);
    QVERIFY(dlg.Device() != nullptr);
    QVERIFY(dlg.cbMode->isEnabled());
    QVERIFY(dlg.cbMode->findText("Color") >= 0);
    dlg.cbMode->setCurrentText("Color");
    dlg.cbResolution->addItem("254", 254.0);
    dlg.cbResolution->setCurrentIndex(dlg.cbResolution->count() - 1);
    // 10 mm square (the backend takes whole millimetres) at 254 dpi: 100 x 100 pixels.
    dlg.edLeft->setValue(0);
    dlg.edTop->setValue(0);
    dlg.edRight->setValue(10);
    dlg.edBottom->setValue(10);
    QVERIFY2(dlg.ScanNow(), qPrintable(dlg.LastError()));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Picture().Width(), 100);
    QCOMPARE(dlg.Picture().Height(), 100);

    // The scanned picture becomes the bottom layer, named by the count before it.
    TRasImageManager m;
    TRasImageList list;
    for (int i = 0; i < 3; ++i) m.AddImage(list, m.CreateBlankImage("l", false, clWhite, 10, 10));
    QVERIFY(AddAcquiredImage(m, list, dlg.Picture()));
    QCOMPARE(QString::fromStdString(list[3]->Name), QString("New_3"));
    QCOMPARE(list[3]->Image->Width(), 100);

    // Grey, 16-bit samples: the same size, grey pixels.
    SaneDevice& d = *dlg.Device();
    QVERIFY(d.SetString("mode", "Gray", error));
    QVERIFY(d.SetNumber("depth", 16, error));
    Bitmap grey;
    const FileResult r = d.Scan(grey);
    QVERIFY2(r.Ok(), r.Message().c_str());
    QCOMPARE(grey.Width(), 100);
    const uint8_t* px = grey.ScanLine(50) + 3 * 50;
    QVERIFY(px[0] == px[1] && px[1] == px[2]);
  }

  void NoDeviceIsSaidAndNothingHappens() {
    SaneLeaksIgnored ignored;
    UseBackends("");
    {
      SaneSession probe;
      if (!OpenSession(probe)) QSKIP("no SANE library on this machine");
    }
    Bitmap out;
    QString message;
    QVERIFY(!AcquireScannedPicture(nullptr, out, message));
    QCOMPARE(message, QString("No scanner was found."));
    QVERIFY(!out.HasPixels());
  }
};

QTEST_MAIN(ScanDialogTest)
#include "scan_dialog_test.moc"
