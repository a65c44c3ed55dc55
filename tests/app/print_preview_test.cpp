// The print preview's page-dependent limits, its step-and-repeat editing and
// files, panning and zooming with the mouse, and the editor's "Print"
// command printing the sample project to PDF.
// With TOLLVANE_SCREENSHOT_DIR set, the preview of each layout is saved there.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "app/context/editor_actions.h"
#include "app/frame/frame_print.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/print/print_preview_dlg.h"
#include "app/print/ras_printer.h"
#include "app/startup.h"
#include "app/widgets/paintbox_render.h"
#include "app_test_support.h"
#include "engine/painter.h"
#include "engine/raster.h"
#include "model/document/ras_image_manager.h"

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

// Mouse events straight to the paint box, with exactly the buttons and keys given.
void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint from, QPoint to) {
  SendMouse(w, QEvent::MouseButtonPress, from, button, button, mods);
  SendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button, mods);
  SendMouse(w, QEvent::MouseMove, to, Qt::NoButton, button, mods);
  SendMouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton, mods);
}

// The view pixel showing layout point (x, y).
QPoint PixelOf(const TPrintPreviewDlg& dlg, int x, int y) {
  const TPoint p = ViewController().CanvasToView(dlg.View(), x, y);
  return {p.X, p.Y};
}

// A pointer travel in layout units: Round(|pixels| * Scale), halves to even, sign kept.
int Travel(const TViewRec& v, int pixels) {
  const long double len = std::nearbyint(std::fabs(static_cast<long double>(pixels)) * v.Scale);
  return pixels < 0 ? -static_cast<int>(len) : static_cast<int>(len);
}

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
  void initTestCase() { qputenv("XDG_DATA_HOME", dir_.filePath("xdg").toUtf8()); }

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
    static_cast<QRadioButton*>(
        dlg->findChild<QWidget*>("rdgpPrintMode")->findChildren<QRadioButton*>()[1])
        ->click();
    QVERIFY(dlg->TestMode());
    Shot(*dlg, "print-preview-test-mode");
  }

  // Right drags pan from the centre at the press, pointer travel taken in
  // layout units, and stop with the centre on the edge of the pages. A 6000 x
  // 4000 picture at original size on 2400 x 3300 pages: 3 x 2 pages with the
  // overlap of 16, bounds (0, 0, 7167, 6583); the picture (0, 0, 5999, 3999).
  void RightDragPansAndClampsAtThePageEdges() {
    const Bitmap picture = Picture(6000, 4000);
    auto dlg = Open(picture, 2400, 3300);
    QVERIFY(dlg);
    dlg->SetSize(PrintSize::OriginalSize);
    dlg->LayoutPages();
    QCOMPARE(dlg->PagesBounds(), Rect(0, 0, 7167, 6583));
    QCOMPARE(dlg->PictureLayoutRect(), Rect(0, 0, 5999, 3999));
    QWidget* box = dlg->PaintBox();
    enum Outcome { Pans, Stays };
    const struct {
      const char* name;
      QPoint start;  // layout units
      Qt::MouseButton button;
      Qt::KeyboardModifiers mods;
      QPoint travel;  // pixels
      Outcome outcome;
    } cases[] = {
        {"small drag", {3000, 2000}, Qt::RightButton, Qt::NoModifier, {40, -30}, Pans},
        {"far right and down: left/top edge",
         {3000, 2000},
         Qt::RightButton,
         Qt::NoModifier,
         {3000, 3000},
         Pans},
        {"far left and up: right/bottom edge",
         {3000, 2000},
         Qt::RightButton,
         Qt::NoModifier,
         {-3000, -3000},
         Pans},
        {"one axis clamped", {3000, 2000}, Qt::RightButton, Qt::NoModifier, {-3000, 25}, Pans},
        {"near the picture's corner", {5990, 3990}, Qt::RightButton, Qt::NoModifier, {-7, 9}, Pans},
        {"press on a page outside the picture",
         {6500, 5000},
         Qt::RightButton,
         Qt::NoModifier,
         {60, 60},
         Stays},
        {"press in the margin", {-40, -40}, Qt::RightButton, Qt::NoModifier, {60, 60}, Stays},
        {"right with Shift", {3000, 2000}, Qt::RightButton, Qt::ShiftModifier, {60, 60}, Stays},
        {"right with Ctrl", {3000, 2000}, Qt::RightButton, Qt::ControlModifier, {60, 60}, Stays},
        {"middle button", {3000, 2000}, Qt::MiddleButton, Qt::NoModifier, {60, 60}, Stays},
    };
    for (const auto& c : cases) {
      dlg->HomeAll();
      dlg->findChild<QToolButton*>("btnZoomIn")->click();
      const TViewRec before = dlg->View();
      const QPoint from = PixelOf(*dlg, c.start.x(), c.start.y());
      const QPoint to = from + c.travel;
      SendMouse(box, QEvent::MouseButtonPress, from, c.button, c.button, c.mods);
      SendMouse(box, QEvent::MouseMove, from + c.travel / 2, Qt::NoButton, c.button, c.mods);
      SendMouse(box, QEvent::MouseMove, to, Qt::NoButton, c.button, c.mods);
      const TViewRec after = dlg->View();
      SendMouse(box, QEvent::MouseButtonRelease, to, c.button, Qt::NoButton, c.mods);
      QCOMPARE(after.Scale, before.Scale);
      int wantX = before.CenterX, wantY = before.CenterY;
      if (c.outcome == Pans) {
        wantX = std::clamp(before.CenterX - Travel(before, c.travel.x()), 0, 7167);
        wantY = std::clamp(before.CenterY - Travel(before, c.travel.y()), 0, 6583);
      }
      QVERIFY2(after.CenterX == wantX && after.CenterY == wantY,
               qPrintable(QStringLiteral("%1: centre (%2, %3), wanted (%4, %5)")
                              .arg(c.name)
                              .arg(after.CenterX)
                              .arg(after.CenterY)
                              .arg(wantX)
                              .arg(wantY)));
      // The release of a right drag neither zooms nor picks a page.
      QCOMPARE(dlg->View().CenterX, after.CenterX);
      QCOMPARE(dlg->View().Scale, after.Scale);
    }
  }

  // Left drags zoom to the rectangle, then the centre is clamped onto the
  // pages; left clicks pick the page under the pointer, and a click outside
  // every page keeps the current one. The wheel zooms at the pointer, with
  // the same clamp.
  void LeftDragZoomsClickPicksAPage() {
    const Bitmap picture = Picture(6000, 4000);
    auto dlg = Open(picture, 2400, 3300);
    QVERIFY(dlg);
    dlg->SetSize(PrintSize::OriginalSize);
    dlg->LayoutPages();
    QWidget* box = dlg->PaintBox();
    const TRasViewControler& vc = ViewController();

    const struct {
      const char* name;
      QPoint a, b;  // layout units
      QPoint centre;
    } drags[] = {
        {"inside the pages", {1000, 1000}, {3000, 2000}, {2000, 1500}},
        {"in the margin past the last page", {7150, 6580}, {7250, 6680}, {7167, 6583}},
        {"in the margin before the first", {-130, -130}, {-30, -30}, {0, 0}},
    };
    for (const auto& d : drags) {
      dlg->HomeAll();
      const double homeScale = dlg->View().Scale;
      Drag(box, Qt::LeftButton, Qt::NoModifier, PixelOf(*dlg, d.a.x(), d.a.y()),
           PixelOf(*dlg, d.b.x(), d.b.y()));
      // The pixels round the drawn rectangle by up to half a pixel's worth.
      const int slack = static_cast<int>(std::ceil(homeScale));
      QVERIFY2(std::abs(dlg->View().CenterX - d.centre.x()) <= slack &&
                   std::abs(dlg->View().CenterY - d.centre.y()) <= slack,
               qPrintable(QStringLiteral("%1: centre (%2, %3)")
                              .arg(d.name)
                              .arg(dlg->View().CenterX)
                              .arg(dlg->View().CenterY)));
      QVERIFY(dlg->View().Scale < homeScale);
    }

    dlg->HomeAll();
    const struct {
      QPoint at;                                        // layout units
      int page;                                         // CurrentPage afterwards
    } clicks[] = {{{6000, 4000}, 5}, {{-50, 3000}, 5},  // the margin: no change
                  {{2390, 3290}, 0},                    // shared by four: the first
                  {{2470, 3370}, 4}, {{7200, 200}, 4}, {{100, 100}, 0}};
    for (const auto& c : clicks) {
      const QPoint px = PixelOf(*dlg, c.at.x(), c.at.y());
      SendMouse(box, QEvent::MouseButtonPress, px + QPoint(2, -1), Qt::LeftButton, Qt::LeftButton);
      SendMouse(box, QEvent::MouseButtonRelease, px, Qt::LeftButton, Qt::NoButton);
      QCOMPARE(dlg->CurrentPage(), c.page);
    }

    // Wheel down over the margin's corner: centred there, clamped onto the
    // pages' corner, then zoomed in.
    dlg->HomeAll();
    const double homeScale = dlg->View().Scale;
    const QPoint corner(1, 1);
    QVERIFY(vc.ViewToCanvas(dlg->View(), corner.x(), corner.y()).X < 0);
    QWheelEvent wheel(QPointF(corner), QPointF(box->mapToGlobal(corner)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Wheel events reach the form (a synthetic one would not travel up from the box).
    QApplication::sendEvent(dlg.get(), &wheel);
    QVERIFY(dlg->View().Scale < homeScale);
    // Unclamped, the centre would be some hundred units out in the margin;
    // the zoom's refit may move it by a pixel's worth.
    const int slack = static_cast<int>(std::ceil(dlg->View().Scale));
    QVERIFY(std::abs(dlg->View().CenterX) <= slack && std::abs(dlg->View().CenterY) <= slack);
  }

  // The editor prints its current page: the flattened sample project.
  void PrintCommandPrintsTheSampleProject() {
    const std::string sample = testing::WriteSampleProject(dir_);
    TMainForm form(testing::TestFrameServices());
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
