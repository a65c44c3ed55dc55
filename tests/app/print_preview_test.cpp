// The print preview's page-dependent limits, its step-and-repeat editing and
// files, and the editor's "Print" command printing the sample project to PDF.
// With TOLLVANE_SCREENSHOT_DIR set, the preview of each layout is saved there.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>
#include <fstream>

#include "app/editor_actions.h"
#include "app/frame_print.h"
#include "app/main_form.h"
#include "app/paintbox_render.h"
#include "app/print/print_preview_dlg.h"
#include "app/print/ras_printer.h"
#include "app/ras_frame.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "engine/painter.h"
#include "engine/raster.h"
#include "engine/service.h"
#include "model/ras_image_manager.h"

using namespace tv;
using namespace tv::app;

namespace {

Bitmap Picture(int w, int h) {
  Bitmap b(w, h);
  testing::FillGradient(b, 0x3060C0);
  return b;
}

void Shot(QWidget& w, const char* name) {
  const QString dir = qEnvironmentVariable("TOLLVANE_SCREENSHOT_DIR");
  if (!dir.isEmpty()) w.grab().save(dir + "/" + name + ".png");
}

class PdfAnswers : public PrintQuestions {
 public:
  QString File;
  PrintChoice Answer;
  Bitmap Seen;
  bool ChoosePrinter(QPrinter& printer) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(File);
    printer.setResolution(72);
    return true;
  }
  bool Preview(const Bitmap& picture, const PrintPage&, PrintChoice& choice) override {
    Seen = picture;
    choice = Answer;
    return true;
  }
};

}  // namespace

class PrintPreviewTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  std::unique_ptr<TPrintPreviewDlg> Open(const Bitmap& picture, int pw, int ph) {
    auto dlg = std::make_unique<TPrintPreviewDlg>();
    dlg->SetPicture(&picture);
    dlg->SetPageWidth(pw);
    dlg->SetPageHeight(ph);
    dlg->SetPageInches(8.0, 11.0);
    dlg->show();
    if (!QTest::qWaitForWindowExposed(dlg.get())) return nullptr;
    return dlg;
  }

 private slots:
  void initTestCase() {
    Service<TRasImageManager>::Acquire();
    qputenv("XDG_DATA_HOME", dir_.filePath("xdg").toUtf8());
  }
  void cleanupTestCase() { Service<TRasImageManager>::Release(); }

  void PageDependentLimits() {
    const Bitmap picture = Picture(1000, 500);
    auto dlg = Open(picture, 4800, 6600);
    QVERIFY(dlg);
    QCOMPARE(dlg->OverlapValue(), 33);
    QCOMPARE(dlg->Spin("spedOvlp")->maximum(), 660);
    QCOMPARE(dlg->Spin("spedSRLeft")->maximum(), 2400);
    QCOMPARE(dlg->Spin("spedSrSpaceY")->maximum(), 3300);
    QCOMPARE(dlg->Spin("spedSrThumbH")->maximum(), 6600);
    QCOMPARE(dlg->PageSizeText(), QString("8.0000 X 11.0000"));
    Shot(*dlg, "print-preview-fit");
  }

  void StepRepeatEditing() {
    const Bitmap picture = Picture(1000, 500);
    auto dlg = Open(picture, 4800, 6600);
    QVERIFY(dlg);
    dlg->Spin("spedSrThumbW")->setValue(800);
    dlg->Spin("spedSrSpaceX")->setValue(10);
    dlg->Spin("spedSrThumbW")->setValue(1000);
    QCOMPARE(dlg->Size(), PrintSize::StepRepeat);
    QCOMPARE(dlg->Spin("spedSrXNum")->value(), 4);
    dlg->Spin("spedSRLeft")->setValue(100);
    dlg->Spin("spedSrXNum")->setValue(3);
    dlg->AutoAlign();
    QCOMPARE(dlg->StepRepeat().ThumbW, 1526);
    QCOMPARE(dlg->Spin("spedSrThumbW")->value(), 1526);
    Shot(*dlg, "print-preview-step-repeat");

    const QString file = dir_.filePath("grid.txt");
    QString error;
    QVERIFY(dlg->SaveStepRepeat(file, &error));
    QVERIFY(QFile::exists(dir_.filePath("grid.StRt")));
    std::ofstream(dir_.filePath("bad.StRt").toStdString()) << "[TPrintPreviewDlg]\nSRXNum=5000\n";
    QVERIFY(!dlg->LoadStepRepeat(dir_.filePath("bad.StRt"), &error));
    QVERIFY(error.contains("SRXNum"));
    QCOMPARE(dlg->Spin("spedSrXNum")->value(), 3);
  }

  void OtherLayoutsLookRight() {
    const Bitmap picture = Picture(6000, 4000);
    auto dlg = Open(picture, 2400, 3300);
    QVERIFY(dlg);
    dlg->SetSize(PrintSize::OriginalSize);
    dlg->LayoutPages();
    QCOMPARE(dlg->Grid(), (PageGrid{3, 2}));
    dlg->findChild<QCheckBox*>("ckbxShowPageID")->setChecked(true);
    Shot(*dlg, "print-preview-original-size");
    dlg->Spin("spedPercent")->setValue(150);
    QCOMPARE(dlg->Size(), PrintSize::Percent);
    QCOMPARE(dlg->Grid(), (PageGrid{2, 1}));  // 2400 x 1600 at 100 %, 3600 x 2400 at 150 %
    Shot(*dlg, "print-preview-percent");
    // Test mode: the picture's place is outlined, not drawn.
    static_cast<QRadioButton*>(dlg->findChild<QWidget*>("rdgpPrintMode")->findChildren<QRadioButton*>()[1])
        ->click();
    QVERIFY(dlg->TestMode());
    Shot(*dlg, "print-preview-test-mode");
  }

  // The editor prints its current page: the flattened sample project.
  void PrintCommandPrintsTheSampleProject() {
    const std::string sample = testing::WriteSampleProject(dir_);
    TMainForm form;
    form.ConfirmClose = false;
    FrameStartup s;
    s.SamplePath = sample;
    s.RunCommandLine = [](TRasImageManager&, const std::vector<std::string>&, TRasImageList&,
                          TColor, const CommandLineMessageSink&) { return CommandLineOutcome{}; };
    StartFrame(*form.RasFrame(), s);
    PdfAnswers answers;
    answers.File = dir_.filePath("sample.pdf");
    answers.Answer.Layout.Size = PrintSize::FitToPage;
    SetPrintQuestions(&answers);
    QVERIFY(form.RasFrame()->Actions().Trigger("Print1"));
    SetPrintQuestions(nullptr);
    QCOMPARE(answers.Seen.Width(), 500);
    QCOMPARE(answers.Seen.Height(), 400);
    QVERIFY(QFileInfo(answers.File).size() > 1000);
    const QString shots = qEnvironmentVariable("TOLLVANE_SCREENSHOT_DIR");
    if (!shots.isEmpty())
      QProcess::execute("/usr/bin/pdftoppm", {"-r", "40", "-png", "-singlefile", answers.File,
                                              shots + "/print-pdf-page"});
  }
};

QTEST_MAIN(PrintPreviewTest)
#include "print_preview_test.moc"
