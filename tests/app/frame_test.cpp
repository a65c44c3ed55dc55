// The editor frame: start-up, workspace rendering, display settings, view
// commands, status texts and the settings file.
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <cmath>

#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/widgets/paintbox_render.h"
#include "app_test_support.h"
#include "engine/painter.h"
#include "model/document/flatten.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/ini_settings.h"

using namespace tv;
using namespace tv::app;
using tv::testing::PixelAt;

namespace {

// Compares every field of the view one by one, so a test that uses it checks the whole view state
// and not only the scale.
bool SameView(const TViewRec& a, const TViewRec& b) {
  return a.WindowRect == b.WindowRect && a.VisibleRect == b.VisibleRect && a.CenterX == b.CenterX &&
         a.CenterY == b.CenterY && a.Scale == b.Scale && a.ViewWidth == b.ViewWidth &&
         a.ViewHeight == b.ViewHeight && a.VisibleWidth == b.VisibleWidth &&
         a.VisibleHeight == b.VisibleHeight;
}

// The same clamp every view command ends with.
void Clamp(TViewRec& v, const TRasImageList& list) {
  TRect b;
  // The bounds of all the listed layers from the shared manager; the centre is clamped to them, as
  // the frame does after each view command.
  testing::TestFrameServices().Manager.GetImagesBounds(&list, b);
  ViewController().ClampCenter(v, b);
}

}  // namespace

// Each test gets a new form that has loaded the sample project (three layers, a 500 x 400 work
// canvas), and cleanup checks that destroying the frame unbinds the manager's handlers.
class FrameTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;

  // Builds the form, runs start-up and shows the window, then fixes the main box at 640 x 480 so
  // that reference views computed against 640 x 480 match the frame exactly.
  void Start(const FrameStartup& s) {
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    StartFrame(*f_, s);
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // Even box sizes make Actual Size an exact 1:1 view.
    f_->MainBox()->setFixedSize(640, 480);
    // Lets the resize of the box reach the frame before the test reads the view.
    QCoreApplication::processEvents();
  }

  // The stub reports no command-line input, so the frame falls back to the sample path.
  FrameStartup SampleStartup() {
    FrameStartup s;
    s.SamplePath = sample_;
    s.RunCommandLine = [](TRasImageManager&, const std::vector<std::string>&, TRasImageList&,
                          TColor, const CommandLineMessageSink&) { return CommandLineOutcome{}; };
    return s;
  }

 private slots:
  void initTestCase() {
    sample_ = testing::WriteSampleProject(dir_);
    // An empty path here would make every start-up run without the sample.
    QVERIFY(!sample_.empty());
  }
  void init() { Start(SampleStartup()); }
  void cleanup() {
    form_.reset();
    f_ = nullptr;
    // A destroyed frame leaves no handler bound to the layer manager.
    QVERIFY(!testing::TestFrameServices().Manager.OnProgress);
    QVERIFY(!testing::TestFrameServices().Manager.OnCompleted);
  }

  void StartupLoadsSampleAndFitsCanvas() {
    QCOMPARE(f_->Layers().size(), size_t(3));
    QCOMPARE(f_->WorkCanvas().wWidth, 500);
    QCOMPARE(f_->WorkCanvas().wHeight, 400);
    QCOMPARE(f_->ActiveLayerIndex(), 0);
    // "Home Canvas" on show: margin Round(500 * 0.02) = 10.
    f_->HomeCanvas();
    // Each side is widened by 10: -10 to 510 across and -10 to 410 down, with the margin taken
    // from the width and also applied vertically.
    QCOMPARE(f_->MainView().WindowRect, (TRect{-10, -10, 510, 410}));
    // The reference is computed by the view controller from the same window and the same 640 x 480
    // box, so the two views must agree field for field.
    TViewRec ref;
    ViewController().SetViewWindow(ref, -10, -10, 510, 410, 640, 480);
    QVERIFY(SameView(f_->MainView(), ref));
    QCOMPARE(form_->windowTitle(), QString("Untitled \u2013 Tollvane"));
  }

  void StartupWithInputSkipsSample() {
    FrameStartup s = SampleStartup();
    // The stub adds one 64 x 48 layer and sets the work size, and the frame uses that input
    // instead of loading the sample.
    s.RunCommandLine = [](TRasImageManager&, const std::vector<std::string>&, TRasImageList& list,
                          TColor, const CommandLineMessageSink&) {
      list.push_back(testing::MakeLayer("input", 64, 48, 0, 0, 0x808080));
      CommandLineOutcome o;
      o.WorkWidth = 64;
      o.WorkHeight = 48;
      return o;
    };
    // Destroys the form made by init first, so only one frame binds the shared manager, and the
    // unbinding checks run for it.
    cleanup();
    Start(s);
    QCOMPARE(f_->Layers().size(), size_t(1));
    QCOMPARE(f_->WorkCanvas().wWidth, 64);
    QCOMPARE(f_->Layers()[0]->Name, std::string("input"));
  }

  void MissingSampleLeavesEmptyBlackEditor() {
    FrameStartup s = SampleStartup();
    // A path that does not exist leaves no layers and a zero work canvas; the view commands then
    // change nothing, and the centre of the 640 x 480 box renders black.
    s.SamplePath = dir_.filePath("none.ris").toStdString();
    cleanup();
    Start(s);
    QVERIFY(f_->Layers().empty());
    QCOMPARE(f_->WorkCanvas().wWidth, 0);
    const TViewRec before = f_->MainView();
    f_->ZoomIn();
    f_->PanLeft();
    f_->HomeKey();
    f_->ActualSize();
    QVERIFY(SameView(f_->MainView(), before));
    f_->MainBox()->Render();
    const Bitmap& b = f_->MainBox()->RenderBitmap();
    QCOMPARE(PixelAt(b, 320, 240), (PixelBGR{0, 0, 0}));
  }

  // At Actual Size the main canvas shows the canvas 1:1; inside the work
  // canvas it must equal the flattened layers, outside (Only Inside) black.
  void RenderEqualsFlattenAtActualSize() {
    // Home followed by Actual Size gives scale 1, so each view pixel is exactly one canvas pixel.
    f_->HomeCanvas();
    f_->ActualSize();
    QCOMPARE(f_->MainView().Scale, 1.0);
    f_->SetOnlyInside(true);
    const Bitmap& b = f_->MainBox()->RenderBitmap();
    Bitmap expected;
    QVERIFY(FlattenLayers(&expected, &f_->Layers(), 500, 400, f_->CanvasFillColor(), false));
    // The view position of the canvas origin; view pixel x corresponds to canvas x - o.X.
    const TPoint o = ViewController().CanvasToView(f_->MainView(), 0, 0);
    long diff = 0, outside = 0;
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        const int cx = x - o.X, cy = y - o.Y;
        // Pixels inside 500 x 400 must equal the flattened picture; all others must be
        // zero-initialised black, because Only Inside hides everything outside the work canvas.
        if (cx >= 0 && cy >= 0 && cx < 500 && cy < 400)
          diff += !(PixelAt(b, x, y) == PixelAt(expected, cx, cy));
        else
          outside += !(PixelAt(b, x, y) == PixelBGR{});
      }
    }
    QCOMPARE(diff, 0L);
    QCOMPARE(outside, 0L);
  }

  void DarkOutsideMultipliesOutsideOnly() {
    f_->HomeAll();
    // Moving the bottom layer to Left -60 puts part of its picture outside the canvas, so there
    // are non-black outside pixels to darken.
    f_->Layers()[2]->Left = -60;  // the bottom layer reaches outside the canvas
    f_->MainBox()->Render();
    const Bitmap plain = f_->MainBox()->RenderBitmap();
    f_->DarkOutsideClick();
    QVERIFY(f_->DarkOutside());
    const Bitmap& dark = f_->MainBox()->RenderBitmap();
    const TRect w = ViewController().CanvasRectToView(f_->MainView(), 0, 0, 500, 400);
    long wrong = 0, darkened = 0;
    for (int y = 0; y < dark.Height(); ++y) {
      for (int x = 0; x < dark.Width(); ++x) {
        const PixelBGR p = PixelAt(plain, x, y), d = PixelAt(dark, x, y);
        // The one-pixel ring on the canvas edge counts as neither inside nor outside and is
        // skipped, so only true interior and exterior pixels are compared.
        const bool inside = x > w.Left && y > w.Top && x < w.Right - 1 && y < w.Bottom - 1;
        const bool border = !inside && x >= w.Left && y >= w.Top && x < w.Right && y < w.Bottom;
        if (border) continue;
        PixelBGR e = p;
        if (!inside) {
          // Each outside channel is scaled by 48/255 and rounded, so 255 becomes 48 and 128
          // becomes 24.
          const auto m = [](uint8_t v) {
            return static_cast<uint8_t>(std::nearbyint(v * (48.0 / 255.0)));
          };
          e = {m(p.B), m(p.G), m(p.R)};
          // Only pixels that were not already black count, so darkened > 1000 shows that the
          // effect really happened.
          darkened += p.B + p.G + p.R > 0;
        }
        wrong += !(d == e);
      }
    }
    QCOMPARE(wrong, 0L);
    QVERIFY(darkened > 1000);
  }

  void DisplayToggles() {
    f_->SetOnlyInside(true);
    // Turning Dark Outside on clears Only Inside, but the next click turning Only Inside on leaves
    // Dark Outside set.
    f_->DarkOutsideClick();
    QVERIFY(f_->DarkOutside());
    QVERIFY(!f_->OnlyInside());
    f_->ShowOnlyInsideClick();
    QVERIFY(f_->OnlyInside());
    QVERIFY(f_->DarkOutside());
    // Dark Outside alone still fills the work canvas.
    f_->SetWorkCanvasOn(false);
    f_->SetDarkOutside(true);
    f_->Layers()[2]->Visible = false;
    f_->Layers()[1]->Visible = false;
    f_->Layers()[0]->Visible = false;
    f_->HomeCanvas();
    const TPoint c = ViewController().CanvasToView(f_->MainView(), 250, 200);
    // With all layers hidden and the work canvas off, the canvas centre (250,200) is still white.
    QCOMPARE(PixelAt(f_->MainBox()->RenderBitmap(), c.X, c.Y), (PixelBGR{255, 255, 255}));
    // Ctrl+W on the main box switches the display mode to rectangles.
    QTest::keyClick(f_->MainBox(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(f_->DisplayMode(), kDisplayRectangle);
  }

  void RectangleModeOutlinesVisibleLayersOnly() {
    f_->HomeAll();
    f_->Layers()[1]->Visible = false;
    f_->SetDisplayMode(kDisplayRectangle);
    const Bitmap& b = f_->MainBox()->RenderBitmap();
    const auto edgeHasColour = [&](const TRasImage& l) {
      const TRect r = ViewController().CanvasRectToView(
          f_->MainView(), l.Left, l.Top, l.Left + l.Image->Width(), l.Top + l.Image->Height());
      const int y = (r.Top + r.Bottom) / 2;
      // The left edge at mid-height must take the layer's average colour; the hidden layer 1 has
      // no outline there.
      return PixelAt(b, r.Left, y) == l.AverageColor;
    };
    QVERIFY(edgeHasColour(*f_->Layers()[0]));
    QVERIFY(edgeHasColour(*f_->Layers()[2]));
    QVERIFY(!edgeHasColour(*f_->Layers()[1]));
    // Each label is drawn in its layer's colour near its bottom-left corner.
    const TRasImage& top = *f_->Layers()[0];
    // The 120 x 80 rectangle of the top layer; the label search covers 15 rows by 100 columns
    // above its bottom-left corner and needs more than 20 pixels in the layer's average colour.
    const TRect r = ViewController().CanvasRectToView(f_->MainView(), top.Left, top.Top,
                                                      top.Left + 120, top.Top + 80);
    int labelPixels = 0;
    for (int y = r.Bottom - 20; y < r.Bottom - 5; ++y)
      for (int x = r.Left + 20; x < r.Left + 120; ++x)
        labelPixels += PixelAt(b, x, y) == top.AverageColor;
    QVERIFY(labelPixels > 20);
  }

  void EscStopsRenderBetweenLayers() {
    f_->HomeCanvas();
    // A poll interval of 0 makes the render check for Esc from the start, and the posted key is
    // waiting in the queue when it does.
    f_->SetEscPollAfterMs(0);
    QCoreApplication::postEvent(f_->MainBox(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
    f_->MainBox()->Render();
    QVERIFY(f_->RenderAborted());
    const TPoint c = ViewController().CanvasToView(f_->MainView(), 10, 10);
    // Canvas point (10,10) is still white after the render is cut short.
    QCOMPARE(PixelAt(f_->MainBox()->RenderBitmap(), c.X, c.Y), (PixelBGR{255, 255, 255}));
    // With no key pending, a second render completes and clears the aborted flag.
    f_->MainBox()->Render();
    QVERIFY(!f_->RenderAborted());
  }

  // A resize delivered while a render polls for Esc used to run a whole
  // render of the same bitmap inside the running one, which then painted
  // its remaining layers over the finished picture. The nested request now
  // waits: the end result equals a plain render at the new size.
  void RenderAskedDuringARenderWaits() {
    TRasImageManager& m = f_->Manager();
    m.FreeImageList(f_->Layers());
    // Six 300 x 200 layers, each offset by 30 and 20 from the one before, so the render has
    // several layers to draw between polls.
    for (int i = 0; i < 6; ++i)
      f_->Layers().push_back(testing::MakeLayer(std::string(1, char('A' + i)), 300, 200, 30 * i,
                                                20 * i, RGBColor(40 * i, 255 - 30 * i, 90), 128));
    f_->FitCanvasToLayers();
    f_->HomeCanvas();
    f_->SetEscPollAfterMs(0);
    TBasePaintboxRender* box = f_->MainBox();
    bool resized = false;
    // A zero-delay timer fires from the event loop, which the render's Esc polling runs, so the
    // resize arrives in the middle of Render.
    QTimer::singleShot(0, box, [&] {
      box->setFixedSize(600, 440);
      resized = true;
    });
    box->Render();
    QVERIFY(resized);
    // Lets the render that waited behind the resize run before its result is read.
    QCoreApplication::processEvents();
    QCOMPARE(box->RenderBitmap().Width(), 600);
    const Bitmap nested = box->RenderBitmap();
    // A huge poll interval makes the reference render run without processing events, so nothing
    // can interrupt it.
    f_->SetEscPollAfterMs(1000000);
    box->Render();
    QCOMPARE(testing::CountDifferences(nested, box->RenderBitmap()), 0L);
  }

  // Maximise and restore: the picture keeps its scale and its centre
  // instead of shrinking a little on every cycle.
  void ResizeKeepsScaleAndCentre() {
    f_->HomeCanvas();
    f_->ZoomIn();
    const TViewRec before = f_->MainView();
    TBasePaintboxRender* box = f_->MainBox();
    // Three rounds of enlarging to 900 x 700 and back; the scale must not drift, even while the
    // box is large.
    for (int cycle = 0; cycle < 3; ++cycle) {
      box->setFixedSize(900, 700);
      QCOMPARE(f_->MainView().Scale, before.Scale);
      box->setFixedSize(640, 480);
    }
    QCOMPARE(f_->MainView().Scale, before.Scale);
    QCOMPARE(f_->MainView().CenterX, before.CenterX);
    QCOMPARE(f_->MainView().CenterY, before.CenterY);
    QCOMPARE(f_->MainView().VisibleRect, before.VisibleRect);
    // Right after a Home command a resize fits the home window again (the
    // first Home runs before the window is maximised).
    f_->HomeCanvas();
    box->setFixedSize(900, 700);
    TViewRec ref;
    // The home window -10..510 by -10..410 refitted to the new 900 x 700 box.
    ViewController().SetViewWindow(ref, -10, -10, 510, 410, 900, 700);
    QCOMPARE(f_->MainView().Scale, ref.Scale);
    QCOMPARE(f_->MainView().VisibleRect, ref.VisibleRect);
  }

  // The whole window fits a 1024 x 700 screen: the status panels shrink
  // and elide instead of pushing the window wider.
  void WindowFitsASmallScreen() {
    // Lifts the fixed 640 x 480 size set by Start, so the minimum size hint reflects only the
    // layout.
    f_->MainBox()->setMinimumSize(1, 1);
    f_->MainBox()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize min = form_->minimumSizeHint().expandedTo(form_->minimumSize());
    QVERIFY2(min.width() <= 1024 && min.height() <= 700,
             qPrintable(QString("%1 x %2").arg(min.width()).arg(min.height())));
    form_->resize(1024, 700);
    QCoreApplication::processEvents();
    QCOMPARE(form_->width(), 1024);
    // 200 characters in status panel 1 force it to elide instead of widening the window.
    f_->SetStatusText(1, QString(200, QChar('x')));
    for (int i = 0; i < 5; ++i) {
      const auto* panel = f_->findChild<QLabel*>(QString("StatusPanel%1").arg(i));
      QVERIFY(panel);
      const QRect r(panel->mapTo(form_.get(), QPoint(0, 0)), panel->size());
      // Each of the five panels must end inside the window and stay wider than 20 pixels.
      QVERIFY2(r.right() < form_->width() && r.width() > 20, qPrintable(QString::number(i)));
    }
  }

  // Tiled beside another window on a 1920-pixel screen: the window narrows
  // below 800 pixels. At 780 every tool stays reachable, on its bar or in
  // the bar's overflow menu, and the right panel keeps its layers.
  void NarrowWindowKeepsEveryToolReachable() {
    f_->MainBox()->setMinimumSize(1, 1);
    f_->MainBox()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Three rounds of event processing let nested layouts settle one level at a time.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // each layout level in turn
    for (QWidget* w : {static_cast<QWidget*>(form_.get()), form_->centralWidget()}) {
      const int min = qMax(w->minimumSizeHint().width(), w->minimumWidth());
      QVERIFY2(min < 800, qPrintable(QString("%1: %2").arg(w->metaObject()->className()).arg(min)));
    }
    form_->resize(780, 700);
    QCoreApplication::processEvents();
    QCOMPARE(form_->width(), 780);
    const auto inWindow = [this](const QWidget* w) {
      return w->isVisible() &&
             form_->rect().contains(QRect(w->mapTo(form_.get(), QPoint(0, 0)), w->size()));
    };
    QStringList unreachable;
    int overflowing = 0;
    for (QToolBar* bar : f_->findChildren<QToolBar*>()) {
      QList<QAction*> overflow;
      // The extension button that Qt gives an overflowing tool bar; its menu is filled only when
      // aboutToShow is emitted.
      const auto* ext = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
      if (ext && ext->isVisible() && ext->menu()) {
        ++overflowing;
        emit ext->menu()->aboutToShow();  // filled as it opens
        overflow = ext->menu()->actions();
      }
      for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QWidget* w = bar->widgetForAction(a);
        // An action counts as reachable when its widget is visible inside the window or when it is
        // listed in the bar's overflow menu.
        if (!(w && inWindow(w)) && !overflow.contains(a))
          unreachable << bar->objectName() + ": " + a->text();
      }
    }
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join("\n")));
    QVERIFY(overflowing > 0);  // the main tool bar no longer fits at 780
    QWidget* panel = f_->findChild<QWidget*>("pnlRasLyr");
    QWidget* layers = f_->findChild<QWidget*>("pnlLayerList");
    QVERIFY(panel && layers);
    QVERIFY(inWindow(panel) && panel->width() >= 200);
    QVERIFY(inWindow(layers) && layers->height() >= 100);
    QVERIFY(f_->MainBox()->width() >= 200);
  }

  // "[ Alpha On ] [ Mask On ]" keeps its colour and reads over a white
  // canvas: each glyph has an outline of the opposite lightness.
  void StateTextReadsOverAWhiteCanvas() {
    for (auto& l : f_->Layers()) l->Visible = false;
    f_->HomeCanvas();
    // Three zoom steps from home make the white work canvas fill the box, so the state text is
    // drawn over white.
    for (int i = 0; i < 3; ++i) f_->ZoomIn();  // the white work canvas fills the box
    // Canvas() is what is shown, with the state text drawn over it; the render bitmap is used to
    // confirm that the background at (30,30) is white.
    const Bitmap& shown = f_->MainBox()->Canvas();
    QCOMPARE(PixelAt(f_->MainBox()->RenderBitmap(), 30, 30), (PixelBGR{255, 255, 255}));
    int text = 0, outline = 0;
    for (int y = 18; y < 45; ++y)
      for (int x = 18; x < 200; ++x) {
        const PixelBGR p = PixelAt(shown, x, y);
        // Dark pixels are outline; pure white pixels are the text itself, and both must be present
        // in the region.
        outline += p.R < 60 && p.G < 60 && p.B < 60;
        text += p == PixelBGR{255, 255, 255};
      }
    QVERIFY2(outline > 40, qPrintable(QString::number(outline)));
    QVERIFY(text > 100);
  }

  void ViewCommandsFollowViewControl_data() {
    QTest::addColumn<int>("command");
    // One row per command, 0 to 8, matching the cases of the switch below.
    for (int i = 0; i < 9; ++i) QTest::newRow(QByteArray::number(i)) << i;
  }

  void ViewCommandsFollowViewControl() {
    QFETCH(int, command);
    f_->HomeCanvas();
    f_->ZoomIn();
    TViewRec ref = f_->MainView();
    const TRasViewControler& vc = ViewController();
    const auto after = [&] { Clamp(ref, f_->Layers()); };
    // Each case applies the same operation to a reference view through the view controller, clamps
    // it the way the frame does, and then runs the frame's command; the two views must then be
    // identical.
    switch (command) {
      case 0:
        vc.ZoomIn(ref);
        after();
        f_->ZoomIn();
        break;
      case 1:
        vc.ZoomOut(ref);
        after();
        f_->ZoomOut();
        break;
      case 2:
        vc.PanLeft(ref);
        after();
        f_->PanLeft();
        break;
      case 3:
        vc.PanRight(ref);
        after();
        f_->PanRight();
        break;
      case 4:
        vc.PanUp(ref);
        after();
        f_->PanUp();
        break;
      case 5:
        vc.PanDown(ref);
        after();
        f_->PanDown();
        break;
      case 6:
        // The sample's layers lie inside the canvas, so Home All gives the same window as Home
        // Canvas.
        vc.SetViewWindow(ref, -10, -10, 510, 410, 640, 480);
        f_->HomeAll();
        break;
      case 7:
        // The active layer 0 spans 300..420 by 200..280; its margin is Round(120 * 0.02) = 2.
        vc.SetViewWindow(ref, 300 - 2, 200 - 2, 420 + 2, 280 + 2, 640, 480);
        f_->HomeActiveLayer();
        break;
      case 8:
        // A 640 x 480 window around the current centre fills the 640 x 480 box at scale 1, which
        // is Actual Size.
        vc.SetViewWindow(ref, ref.CenterX - 320, ref.CenterY - 240, ref.CenterX + 320,
                         ref.CenterY + 240, 640, 480);
        after();
        f_->ActualSize();
        break;
    }
    QVERIFY(SameView(f_->MainView(), ref));
  }

  void KeysPanZoomAndHome() {
    f_->HomeCanvas();
    const double s = f_->MainView().Scale;
    QTest::keyClick(f_->MainBox(), Qt::Key_PageUp);
    // Page Up halves the scale and Page Down restores it; Home goes back to the home window.
    QCOMPARE(f_->MainView().Scale, s / 2);
    QTest::keyClick(f_->MainBox(), Qt::Key_PageDown);
    QCOMPARE(f_->MainView().Scale, s);
    QTest::keyClick(f_->MainBox(), Qt::Key_PageUp);
    QTest::keyClick(f_->MainBox(), Qt::Key_Home);
    QCOMPARE(f_->MainView().WindowRect, (TRect{-10, -10, 510, 410}));
  }

  // Wheel up zooms in round the pointer: the canvas point under it stays.
  void WheelZoomsAroundThePointer() {
    f_->HomeCanvas();
    const QPoint p(400, 300);
    TViewRec ref = f_->MainView();
    // The canvas point under the pointer; the reference view centres on it, clamps, then zooms in,
    // so after the wheel the same point stays under the pointer.
    const TPoint under = ViewController().ViewToCanvas(ref, p.x(), p.y());
    ViewController().SetCenter(ref, under);
    Clamp(ref, f_->Layers());
    ViewController().ZoomIn(ref);
    // An angle delta of 120 is one wheel notch up.
    QWheelEvent wheel(QPointF(p), QPointF(f_->MainBox()->mapToGlobal(p)), {}, QPoint(0, 120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f_->MainBox(), &wheel);
    QCOMPARE(f_->MainView().Scale, ref.Scale);
    const TPoint after = ViewController().ViewToCanvas(f_->MainView(), p.x(), p.y());
    QCOMPARE(after.X, under.X);
    QCOMPARE(after.Y, under.Y);
  }

  void FreeModeClickDragAndPan() {
    const TRasViewControler& vc = ViewController();
    f_->HomeCanvas();
    // Left click inside the canvas: centre there and zoom in.
    TViewRec ref = f_->MainView();
    const QPoint p(300, 200);
    vc.SetCenter(ref, vc.ViewToCanvas(ref, p.x(), p.y()));
    Clamp(ref, f_->Layers());
    vc.ZoomIn(ref);
    QTest::mouseClick(f_->MainBox(), Qt::LeftButton, {}, p);
    QVERIFY(SameView(f_->MainView(), ref));
    // A click in the free mode does not show the active layer frame.
    QVERIFY(!f_->ShowActLyrFrame());
    // Right drag: the picture follows the pointer.
    ref = f_->MainView();
    const TPoint d = vc.ViewToCanvas(ref, 200, 200), u = vc.ViewToCanvas(ref, 260, 230);
    // The centre moves against the pointer's motion in canvas units (60, 30 in view pixels), so
    // the picture follows the pointer.
    vc.SetCenter(ref, ref.CenterX - (u.X - d.X), ref.CenterY - (u.Y - d.Y));
    Clamp(ref, f_->Layers());
    QTest::mousePress(f_->MainBox(), Qt::RightButton, {}, QPoint(200, 200));
    QTest::mouseRelease(f_->MainBox(), Qt::RightButton, {}, QPoint(260, 230));
    QVERIFY(SameView(f_->MainView(), ref));
    // Left drag: zoom to the dragged rectangle.
    ref = f_->MainView();
    // The dragged view rectangle 100,80 to 300,240 is converted to canvas coordinates, and the
    // view is fitted to it.
    vc.FitWindow(ref, vc.ViewRectToCanvas(ref, 100, 80, 300, 240));
    Clamp(ref, f_->Layers());
    QTest::mousePress(f_->MainBox(), Qt::LeftButton, {}, QPoint(100, 80));
    QTest::mouseRelease(f_->MainBox(), Qt::LeftButton, {}, QPoint(300, 240));
    QVERIFY(SameView(f_->MainView(), ref));
  }

  void ScrollBarsShowTheCentre() {
    f_->HomeKey();
    // Both bars run 0..50 over the canvas extent, so the centre (250,200) of 500 x 400 reads 25 on
    // each.
    QCOMPARE(f_->VerticalBar()->value(), 25);
    QCOMPARE(f_->HorizontalBar()->value(), 25);
    f_->HorizontalBar()->setValue(40);  // 40 / 50 of 0..500
    QCOMPARE(f_->MainView().CenterX, 400);
  }

  void NavigatorClickCentresMainView() {
    f_->SetAutoZoomSmall(false);  // the navigator shows the work canvas
    f_->NavigatorBox()->Render();
    f_->HomeCanvas();
    f_->ZoomIn();
    f_->ZoomIn();
    TBasePaintboxRender* nav = f_->NavigatorBox();
    // Ten pixels right of the navigator's centre; the main view centres on the matching canvas
    // point, clamped to the 500 x 400 canvas.
    const QPoint p(nav->width() / 2 + 10, nav->height() / 2);
    const TPoint c = ViewController().ViewToCanvas(f_->NavView(), p.x(), p.y());
    QTest::mouseClick(nav, Qt::LeftButton, {}, p);
    TViewRec ref = f_->MainView();
    QCOMPARE(f_->MainView().CenterX, std::clamp(c.X, 0, 500));
    QCOMPARE(f_->MainView().CenterY, std::clamp(c.Y, 0, 400));
    (void)ref;
    // The main view's visible rectangle is outlined in XOR on the navigator.
    const TRect r = ViewController().CanvasRectToView(f_->NavView(), f_->MainView().VisibleRect);
    const int x = std::clamp(r.Left, 0, nav->width() - 1),
              y = std::clamp((r.Top + r.Bottom) / 2, 0, nav->height() - 1);
    const PixelBGR shown = PixelAt(nav->Canvas(), x, y),
                   rendered = PixelAt(nav->RenderBitmap(), x, y);
    QCOMPARE(shown, (PixelBGR{uint8_t(rendered.B ^ 0x80), uint8_t(rendered.G ^ 0x80),
                              uint8_t(rendered.R ^ 0x80)}));
  }

  void StatusTexts() {
    f_->HomeCanvas();
    f_->ActualSize();
    const TRasImage& l = *f_->Layers()[0];
    QCOMPARE(f_->StatusText(3), QString::asprintf("L0:(R%d,G%d,B%d)", l.AverageColor.R,
                                                  l.AverageColor.G, l.AverageColor.B));
    // Zoom 1.00 at Actual Size, with the active layer's 120 x 80 size.
    QVERIFY(f_->StatusText(4).startsWith("Zoom: 1.00  (120,80),0 PF:24bit  0.0 / "));
    QVERIFY(f_->StatusText(4).endsWith(" MB"));
    const Bitmap& b = f_->MainBox()->RenderBitmap();
    const TPoint c = ViewController().ViewToCanvas(f_->MainView(), 100, 50);
    const PixelBGR p = PixelAt(b, 100, 50);
    f_->ShowPixelStatus(f_->MainBox(), 100, 50);
    QVERIFY(f_->StatusText(1).startsWith(
        QString::asprintf("(%d,%d) RGB(%d,%d,%d) CMYK(", c.X, c.Y, p.R, p.G, p.B)));
    const QString before = f_->StatusText(1);
    // Pixel status at these edge positions leaves the text from the (100,50) reading unchanged.
    f_->ShowPixelStatus(f_->MainBox(), b.Width() - 2, 10);
    f_->ShowPixelStatus(f_->MainBox(), 10, b.Height() - 1);
    QCOMPARE(f_->StatusText(1), before);
  }

  void SettingsReadWithClampsAndWritten() {
    const QString path = dir_.filePath("t.ini");
    {
      IniSettings ini(path.toStdString());
      ini.WriteInteger("Brush Settings", "FDrawStrength", 5);
      ini.WriteInteger("Brush Settings", "FDrawSize", 0);
      ini.WriteInteger("TRasFrame", "FCanvasFillColor", 0x112233);
      ini.WriteString("Histry Files", "FHistryFile0", sample_);
      ini.WriteString("Histry Files", "FHistryFile1", "");
      ini.WriteString("Histry Files", "FHistryFile2", "/no/such/file.ris");
      ini.WriteString("Histry Files", "FHistryFile3", sample_ + "");
      ini.Flush();
    }
    IniSettings ini(path.toStdString());
    f_->ReadSettings(ini);
    // Strength 5 is read back as 10 and size 0 as 2, clamped up to their minimums; 300 is later
    // clamped down to 255.
    QCOMPARE(int(f_->ToolSettings().Strength), 10);
    QCOMPARE(f_->ToolSettings().Size, 2);
    QCOMPARE(f_->CanvasFillColor(), 0x112233);
    QCOMPARE(f_->ToolSettings().BackColor, 0x808080);  // a missing key takes the defaults column
    // Of the four history entries (the sample, an empty one, a missing file and the sample again),
    // two remain.
    QCOMPARE(f_->Files().RecentFiles.size(), size_t(2));
    ini.WriteInteger("Brush Settings", "FDrawStrength", 300);
    f_->ReadSettings(ini);
    QCOMPARE(int(f_->ToolSettings().Strength), 255);

    f_->Files().RecentFiles.clear();
    // Twelve recent files are written, but only ten keys, FHistryFile0 to FHistryFile9, come out.
    for (int i = 0; i < 12; ++i) f_->Files().RecentFiles.push_back("/tmp/f" + std::to_string(i));
    f_->SetWorkCanvas({321, 123});
    f_->WriteSettings(ini);
    QVERIFY(ini.Flush());
    IniSettings back(path.toStdString());
    for (int i = 0; i < 10; ++i)
      QVERIFY(back.HasKey("Histry Files", "FHistryFile" + std::to_string(i)));
    QVERIFY(!back.HasKey("Histry Files", "FHistryFile10"));
    QCOMPARE(back.ReadInteger("TRasFrame", "FWorkCanvas.wWidth", 0), int64_t(321));
    QCOMPARE(back.ReadInteger("Brush Settings", "FDrawStrength", 0), int64_t(255));

    // Without a file the built-in start values stay.
    f_->SetDefaults();
    // With no file at all, the start values from SetDefaults stay: size 100 and back colour
    // 0x202020, unlike the 0x808080 that a missing key gave when the file existed.
    IniSettings none(dir_.filePath("absent.ini").toStdString());
    f_->ReadSettings(none);
    QCOMPARE(f_->ToolSettings().Size, 100);
    QCOMPARE(f_->ToolSettings().BackColor, 0x202020);
  }
};

QTEST_MAIN(FrameTest)
#include "frame_test.moc"
