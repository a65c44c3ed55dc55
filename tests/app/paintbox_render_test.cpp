// The render paint box and the coloured tab control.
#include "app/widgets/paintbox_render.h"

#include <QtTest>

#include "app/widgets/bitmap_view.h"
#include "app/widgets/tab_control_color.h"
#include "app_test_support.h"
#include "engine/checked.h"
#include "engine/raster.h"

using namespace tv;
using namespace tv::app;
using tv::testing::CountDifferences;
using tv::testing::PixelAt;

class PaintboxRenderTest : public QObject {
  Q_OBJECT

 private slots:
  void RenderBeforeFirstShowDoesNothing() {
    TBasePaintboxRender box;
    box.resize(40, 30);
    int calls = 0;
    box.OnRender = [&](TBasePaintboxRender*, Bitmap&) { ++calls; };
    box.Render();
    QCOMPARE(calls, 0);
    QVERIFY(!box.HasRenderBitmap());
  }

  void WithoutHandlerShowsBackgroundColour() {
    TBasePaintboxRender box;
    box.resize(40, 30);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetBackGroundColor(0x3366CC);
    const QImage shot = box.grab().toImage();
    QCOMPARE(shot.pixelColor(5, 5), QColor(0xCC, 0x66, 0x33));
    QCOMPARE(shot.pixelColor(39, 29), QColor(0xCC, 0x66, 0x33));
  }

  // Render fires OnRender and then paints; Paint copies and draws overlays
  // but never renders again.
  void RenderThenPaintOrder() {
    TBasePaintboxRender box;
    box.resize(50, 40);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QStringList log;
    box.OnRender = [&](TBasePaintboxRender*, Bitmap& b) {
      log << "render";
      FillBitmapColor(b, 0x00FF00);
    };
    box.OnPaint = [&](TBasePaintboxRender*, Bitmap& c) {
      log << "paint";
      FillRect(c, {0, 0, 10, 10}, 0x0000FF);
    };
    box.Render();
    QCOMPARE(log, QStringList({"render", "paint"}));
    box.PaintNow();
    box.update();
    QCoreApplication::processEvents();
    QCOMPARE(log.count("render"), 1);
    // The overlay is on the shown canvas only, never in the rendered bitmap.
    QCOMPARE(PixelAt(box.Canvas(), 2, 2), (PixelBGR{0, 0, 255}));
    QCOMPARE(PixelAt(box.RenderBitmap(), 2, 2), (PixelBGR{0, 255, 0}));
    QCOMPARE(box.grab().toImage().pixelColor(2, 2), QColor(255, 0, 0));
    // A resize renders at the new size.
    box.resize(60, 45);
    QCoreApplication::processEvents();
    QCOMPARE(box.RenderBitmap().Width(), 60);
    QCOMPARE(log.count("render"), 2);
  }

  // An owner that skips its work while the box is hidden (the navigator in
  // full view) gets another render when the box is shown: the picture is
  // never the memory a hidden render left unpainted.
  void RenderWhileHiddenIsRedoneOnShow() {
    QWidget parent;
    parent.resize(80, 60);
    auto* box = new TBasePaintboxRender(&parent);
    box->resize(50, 40);
    box->OnRender = [&](TBasePaintboxRender* s, Bitmap& b) {
      if (s->isVisible()) FillBitmapColor(b, 0x00FF00);
    };
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    box->hide();
    box->resize(60, 45);
    box->Render();
    box->show();
    QCoreApplication::processEvents();
    QCOMPARE(PixelAt(box->RenderBitmap(), 30, 20), (PixelBGR{0, 255, 0}));
    QCOMPARE(box->grab().toImage().pixelColor(59, 44), QColor(0, 255, 0));
  }

  // The owner sees the previous DownX in OnMouseDown and the new UpX in OnMouseUp.
  void PositionsRecordedAroundTheOwnersEvents() {
    TBasePaintboxRender box;
    box.resize(100, 80);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QPoint downSeen, upSeen;
    box.OnMouseDown = [&](TBasePaintboxRender* s, auto, auto, auto, int, int) {
      downSeen = {s->DownX, s->DownY};
    };
    box.OnMouseUp = [&](TBasePaintboxRender* s, auto, auto, auto, int, int) {
      upSeen = {s->UpX, s->UpY};
    };
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(10, 12));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(30, 40));
    QCOMPARE(downSeen, QPoint(0, 0));
    QCOMPARE(upSeen, QPoint(30, 40));
    QCOMPARE(QPoint(box.DownX, box.DownY), QPoint(10, 12));
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(50, 60));
    QCOMPARE(downSeen, QPoint(10, 12));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(50, 60));
  }

  void RubberBandLeavesNoTrace_data() {
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<bool>("traceLeft");
    QTest::newRow("inside") << QPoint(70, 55) << false;
    QTest::newRow("up-left of the press") << QPoint(3, 4) << false;
    QTest::newRow("thin") << QPoint(20, 60) << false;
    // Ending left of the client origin leaves the last outline until the next paint.
    QTest::newRow("left of the origin") << QPoint(0, 30) << true;
  }

  void RubberBandLeavesNoTrace() {
    QFETCH(QPoint, end);
    QFETCH(bool, traceLeft);
    TBasePaintboxRender box;
    box.resize(100, 80);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.OnRender = [](TBasePaintboxRender*, Bitmap& b) { testing::FillGradient(b, 0x102030); };
    box.Render();
    const Bitmap before = box.Canvas();
    const QImage shotBefore = box.grab().toImage();
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(20, 15));
    bool drawn = false;
    for (const QPoint p : {QPoint(40, 30), QPoint(55, 20), QPoint(35, 50), end}) {
      QMouseEvent move(QEvent::MouseMove, p, box.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
      QApplication::sendEvent(&box, &move);
      drawn = drawn || CountDifferences(before, box.Canvas()) > 0;
    }
    QVERIFY(drawn);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, end);
    QCOMPARE(CountDifferences(before, box.Canvas()) > 0, traceLeft);
    if (!traceLeft) QCOMPARE(box.grab().toImage(), shotBefore);
    box.PaintNow();
    QCOMPARE(CountDifferences(before, box.Canvas()), 0L);
  }

  void CtrlHeldDrawsNoBand() {
    TBasePaintboxRender box;
    box.resize(60, 60);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.Render();
    const Bitmap before = box.Canvas();
    QTest::mousePress(&box, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPoint(40, 40), box.mapToGlobal(QPoint(40, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(&box, &move);
    QCOMPARE(CountDifferences(before, box.Canvas()), 0L);
  }

  // A paint event whose overlays throw ends there: the box shows its
  // background instead of a half-drawn canvas, the message goes (by default)
  // to the application's reporter after the event, and the next render is
  // shown.
  void ErrorInPaintEventEndsThatPaintOnly() {
    TBasePaintboxRender box;
    box.resize(40, 30);
    bool fail = true;
    box.OnRender = [](TBasePaintboxRender*, Bitmap& b) { FillBitmapColor(b, 0x00FF00); };
    box.OnPaint = [&](TBasePaintboxRender*, Bitmap& c) {
      FillRect(c, {0, 0, 10, 10}, 0x0000FF);
      if (fail) throw ArithmeticError("Integer overflow");
    };
    // Without an application of the editor's kind the report is a warning.
    QTest::ignoreMessage(QtWarningMsg, "Integer overflow");
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCoreApplication::processEvents();
    QImage shot = box.grab().toImage();
    QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(39, 29), QColor(Qt::black));
    fail = false;
    box.Render();
    shot = box.grab().toImage();
    QCOMPARE(shot.pixelColor(2, 2), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(20, 20), QColor(0, 255, 0));
  }

  // A resize while the owner cannot render (a view zoomed past its range)
  // returns; the failure is reported once however many events fail, the box
  // keeps following its size, and after a render that worked the next
  // failure is reported again. The owner's own Render calls still throw, so
  // a command's guard sees the error and can put its state back.
  void ErrorInResizeIsReportedOnceAndTheBoxRecovers() {
    TBasePaintboxRender box;
    box.resize(50, 40);
    box.SetBackGroundColor(0x3366CC);
    bool overflow = false;
    int resized = 0;
    QStringList errors;
    box.OnResize = [&](TBasePaintboxRender*) { ++resized; };
    box.OnRender = [&](TBasePaintboxRender*, Bitmap& b) {
      FillBitmapColor(b, 0x00FF00);
      if (overflow) throw ArithmeticError("Integer overflow");
    };
    box.OnError = [&](TBasePaintboxRender* sender, const QString& m) {
      QCOMPARE(sender, &box);
      errors << m;
    };
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.Render();
    QCOMPARE(PixelAt(box.Canvas(), 45, 35), (PixelBGR{0, 255, 0}));

    overflow = true;
    box.resize(60, 45);
    QVERIFY(errors.isEmpty());  // not from inside the event
    QCoreApplication::processEvents();
    box.resize(70, 50);
    QCoreApplication::processEvents();
    QCOMPARE(errors, QStringList{"Integer overflow"});
    QCOMPARE(resized, 3);
    QCOMPARE(box.Canvas().Width(), 70);
    const PixelBGR background{0x33, 0x66, 0xCC};
    QCOMPARE(PixelAt(box.Canvas(), 5, 5), background);
    QCOMPARE(box.grab().toImage().pixelColor(65, 45), QColor(0xCC, 0x66, 0x33));
    QVERIFY_THROWS_EXCEPTION(ArithmeticError, box.Render());
    QVERIFY(!TBasePaintboxRender::RenderRunning());

    overflow = false;
    box.resize(80, 60);
    QCoreApplication::processEvents();
    QCOMPARE(PixelAt(box.Canvas(), 75, 55), (PixelBGR{0, 255, 0}));
    QCOMPARE(box.grab().toImage().pixelColor(75, 55), QColor(0, 255, 0));
    overflow = true;
    box.resize(90, 60);
    QCoreApplication::processEvents();
    QCOMPARE(errors.size(), 2);
  }

  void TabPaletteAndFontRule() {
    TTabControlColor a, b;
    for (size_t i = 0; i < TTabControlColor::kPaletteSize; ++i) {
      const TColor c = a.TabColor(static_cast<int>(i));
      for (uint8_t ch : {ColorRed(c), ColorGreen(c), ColorBlue(c)}) {
        QVERIFY(ch >= 3 && ch % 3 == 0);
      }
      QCOMPARE(c, b.TabColor(static_cast<int>(i)));  // same palette without RandomColor
    }
    QCOMPARE(a.TabColor(255), a.TabColor(0));
    a.CanvasFontColor = 0x123456;
    QCOMPARE(a.FontColorFor(0x00FF10), 0x123456);
    a.SetAutoFontColor(TNoYesFlag::yes);
    // (255 - c) or 80 per channel.
    QCOMPARE(a.FontColorFor(RGBColor(0x10, 0xFF, 0xA0)), RGBColor(0xFF, 0x50, 0x5F));
    QTest::keyClick(&a, Qt::Key_F3);
    QCOMPARE(a.AutoFontColor(), TNoYesFlag::no);
    QTest::keyClick(&a, Qt::Key_F2);
    QCOMPARE(a.AutoFontColor(), TNoYesFlag::yes);
  }

  void SetTabColorRepaintsTabAtOnce() {
    TTabControlColor tabs;
    for (const char* t : {"Image", "Mask", "Red"}) tabs.addTab(t);
    tabs.setCurrentIndex(2);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    tabs.SetTabColor(0, 0x00FF00);
    const QRect r = tabs.tabRect(0);
    const QImage shot = tabs.grab().toImage();
    QCOMPARE(shot.pixelColor(r.right() - 2, r.bottom() - 2), QColor(0, 255, 0));
    // The selected tab has the white triangle in its top-right corner.
    const QRect sel = tabs.tabRect(2);
    QCOMPARE(shot.pixelColor(sel.right() - 4, sel.top() + 5), QColor(Qt::white));
    QCOMPARE(tabs.TabColor(0), 0x00FF00);
  }
};

QTEST_MAIN(PaintboxRenderTest)
#include "paintbox_render_test.moc"
