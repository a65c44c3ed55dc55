// What each action redraws: a view change renders the main canvas alone
// (the navigator keeps its picture and moves its frame), a stroke on either
// page renders only what the stamp touched and still shows what a full
// render shows (also zoomed out, where the canvas samples reduced copies),
// outputs never see the screen's copies, and Import shows its progress,
// stops on Esc and says its failures after the progress window closed.
#include <QKeyEvent>
#include <QtTest>
#include <fstream>

#include "app/context/editor_actions.h"
#include "app/dialogs/progress_dialog.h"
#include "app/frame/active_layer_view.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/tools/tool.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app_test_support.h"
#include "engine/reduced_levels.h"
#include "engine/view_control.h"
#include "model/codecs/raster_manager.h"

using namespace tv;
using namespace tv::app;
using tv::testing::CountDifferences;

namespace {

// Records whether the progress window was on screen when an error was said.
class RecordingDialogs : public testing::ScriptedDialogs {
 public:
  TGProgressDlg* progress = nullptr;
  QList<bool> progressShownAtError;
  void ShowError(const QString& title, const QString& text) override {
    progressShownAtError << (progress && progress->isVisible());
    ScriptedDialogs::ShowError(title, text);
  }
};

// Counts the times a widget was shown; presses Esc on a widget the first
// time when asked to (a user stopping the import as soon as it shows).
class ShowCounter : public QObject {
 public:
  int shows = 0;
  QWidget* escapeTo = nullptr;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Show) return false;
    if (++shows == 1 && escapeTo)
      QCoreApplication::postEvent(escapeTo,
                                  new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    return false;
  }
};

// Pixels of a and b that differ outside the square of half-width r around (x, y).
long DifferencesOutside(const Bitmap& a, const Bitmap& b, int x, int y, int r) {
  long n = 0;
  for (int yy = 0; yy < a.Height(); ++yy)
    for (int xx = 0; xx < a.Width(); ++xx) {
      if (std::abs(xx - x) <= r && std::abs(yy - y) <= r) continue;
      if (std::memcmp(a.ScanLine(yy) + 3 * xx, b.ScanLine(yy) + 3 * xx, 3) != 0) ++n;
    }
  return n;
}

}  // namespace

class RedrawTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TGProgressDlg> progress_;
  TRasFrame* f_ = nullptr;
  RecordingDialogs dialogs_;

  QString Path(const char* name) const { return dir_.filePath(name); }

  // Chooses the spray; a paint tool turns to the Active Layer page itself.
  void Spray() {
    TToolController& tools = f_->Tools();
    f_->ToolSettings().Size = 40;
    f_->ToolSettings().Strength = 200;
    tools.SetToolMode(tmSpray);
    tools.Settings().Smooth = 1;
    tools.Settings().Brush.Build(40, 200, 0x20E040);
    QCoreApplication::processEvents();
  }

  // A stroke of moves on box; after each move the render bitmap must equal
  // a full render, and nothing may change outside the stamp's reach.
  void CheckStroke(TBasePaintboxRender* box, bool allLayers, const char* what) {
    const double scale = f_->MainView().Scale;
    // The brush's reach in viewport pixels, with the re-render's margin.
    const int reach = static_cast<int>(40 / scale) + static_cast<int>(1 / scale) + 6;
    const int x0 = box->width() / 2, y0 = box->height() / 2;
    f_->pbRasMouseDown(box, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, x0, y0);
    QCoreApplication::processEvents();
    long changed = 0;
    for (int i = 1; i <= 6; ++i) {
      const int x = x0 + 4 * i, y = y0 + 2 * i;
      const Bitmap before = box->RenderBitmap();
      const uint64_t renders = box->RenderCount();
      f_->pbRasMouseMove(box, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier, x, y);
      QCOMPARE(box->RenderCount(), renders);  // no full render
      const Bitmap& shown = box->RenderBitmap();
      changed += CountDifferences(shown, before);
      QVERIFY2(DifferencesOutside(shown, before, x, y, reach) == 0, what);
      Bitmap full = before;
      if (allLayers)
        f_->pbRasRender(box, full);
      else
        f_->pbRas1Render(box, full);
      if (CountDifferences(shown, full) != 0) {
        int fx = -1, fy = -1;
        for (int yy = 0; yy < full.Height() && fx < 0; ++yy)
          for (int xx = 0; xx < full.Width(); ++xx)
            if (std::memcmp(full.ScanLine(yy) + 3 * xx, shown.ScanLine(yy) + 3 * xx, 3) != 0) {
              fx = xx, fy = yy;
              break;
            }
        QFAIL(qPrintable(QString("%1: %2 pixels differ from a full render, first at %3,%4; "
                                 "stamp at %5,%6, scale %7; sizes %8x%9 %10x%11 view %12x%13")
                             .arg(what)
                             .arg(CountDifferences(shown, full))
                             .arg(fx)
                             .arg(fy)
                             .arg(x)
                             .arg(y)
                             .arg(scale)
                             .arg(shown.Width())
                             .arg(shown.Height())
                             .arg(full.Width())
                             .arg(full.Height())
                             .arg(f_->MainView().ViewWidth)
                             .arg(f_->MainView().ViewHeight)));
      }
    }
    f_->pbRasMouseUp(box, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, x0 + 24, y0 + 12);
    QCoreApplication::processEvents();
    QVERIFY2(changed > 0, what);  // the stroke showed
  }

 private slots:
  void initTestCase() { sample_ = testing::WriteSampleProject(dir_); }
  void init() {
    dialogs_ = {};
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    progress_ = std::make_unique<TGProgressDlg>();
    dialogs_.progress = progress_.get();
    FrameStartup s;
    s.SamplePath = sample_;
    s.Progress = progress_.get();
    s.RunCommandLine = [](TRasImageManager&, const std::vector<std::string>&, TRasImageList&,
                          TColor, const CommandLineMessageSink&) { return CommandLineOutcome{}; };
    StartFrame(*f_, s);
    f_->SetDialogs(&dialogs_);
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    f_->HomeCanvas();
    QCoreApplication::processEvents();
  }
  void cleanup() {
    QVERIFY2(dialogs_.Unexpected.isEmpty(), qPrintable(dialogs_.Unexpected.join("; ")));
    f_->UnbindManagerEvents();
    form_.reset();
    progress_.reset();
    f_ = nullptr;
  }

  // Zoom and pan render the main canvas once; the navigator keeps its
  // rendered picture and only its frame (drawn over it) moves.
  void ViewChangesRenderTheMainCanvasOnly() {
    TBasePaintboxRender* nav = f_->NavigatorBox();
    TBasePaintboxRender* main = f_->MainBox();
    QVERIFY(nav->isVisible());
    int frameMoves = 0;
    for (const char* id :
         {"acZoomIn", "acZoomIn", "acPanLeft", "acPanUp", "acPanRight", "acPanDown", "acZoomOut"}) {
      const uint64_t navRenders = nav->RenderCount(), mainRenders = main->RenderCount();
      const Bitmap navPicture = nav->RenderBitmap();
      const Bitmap navShown = nav->Canvas();
      QVERIFY(f_->Actions().Trigger(id));
      QCoreApplication::processEvents();
      QVERIFY2(nav->RenderCount() == navRenders, id);
      QVERIFY2(main->RenderCount() == mainRenders + 1, id);
      QVERIFY2(CountDifferences(nav->RenderBitmap(), navPicture) == 0, id);
      if (CountDifferences(nav->Canvas(), navShown) > 0) ++frameMoves;
    }
    // The frame drawn over the navigator's picture follows the view.
    QVERIFY(frameMoves >= 4);
  }

  // A stroke on the Active Layer page re-renders the stamp's rectangle, as
  // the All Layers page does, on the tabs drawn pixel by pixel.
  void ActiveLayerStrokeRendersTheStampOnly() {
    f_->SetActiveLayer(1);  // "masked": image and mask
    Spray();
    f_->SetCurrentPage(kPageActiveLayer);
    struct Case {
      const char* name;
      int tab, zoom;
    } cases[] = {{"image tab", atImage, 0},
                 {"image tab zoomed in", atImage, 2},
                 {"image tab zoomed out", atImage, -3},
                 {"mask tab", atMask, 0}};
    for (const Case& c : cases) {
      f_->SetActiveTab(c.tab);
      f_->HomeCanvas();
      for (int i = 0; i < c.zoom; ++i) f_->ZoomIn();
      for (int i = 0; i > c.zoom; --i) f_->ZoomOut();
      QCoreApplication::processEvents();
      CheckStroke(f_->ActiveLayerBox(), false, c.name);
    }
  }

  // Zoomed out, the main canvas samples the layers' reduced copies; a
  // stroke keeps them current, so that the part it re-renders and a later
  // full render agree.
  void ZoomedOutStrokeShowsWhatAFullRenderShows() {
    f_->SetActiveLayer(2);
    Spray();
    f_->SetCurrentPage(kPageAllLayers);
    QCoreApplication::processEvents();
    QCOMPARE(f_->CurrentPage(), kPageAllLayers);
    for (int i = 0; i < 12 && f_->MainView().Scale < 2.5; ++i) f_->ZoomOut();
    QVERIFY(f_->MainView().Scale >= 2.5);
    QCoreApplication::processEvents();
    QVERIFY(f_->ScreenLevels()->Bytes() > 0);
    CheckStroke(f_->MainBox(), true, "all layers zoomed out");
    // The stroke's end announces the layers: the copies are made again.
    f_->pbRasRender(f_->MainBox(), f_->MainBox()->RenderBitmap());
    QVERIFY(f_->ScreenLevels()->Bytes() > 0);
  }

  // Export takes the full-resolution layers whatever the screen keeps: the
  // file written after zoomed-out views equals the one written before.
  void OutputsNeverSeeTheScreenCopies() {
    f_->SetCurrentPage(kPageAllLayers);
    dialogs_.SaveFiles.push_back(Path("before.bmp"));
    QVERIFY(f_->Actions().Trigger("acExportRaster"));
    for (int i = 0; i < 12 && f_->MainView().Scale < 4; ++i) f_->ZoomOut();
    QCoreApplication::processEvents();
    QVERIFY(f_->ScreenLevels()->Bytes() > 0);
    dialogs_.SaveFiles.push_back(Path("after.bmp"));
    QVERIFY(f_->Actions().Trigger("acExportRaster"));
    QFile a(Path("before.bmp")), b(Path("after.bmp"));
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray before = a.readAll(), after = b.readAll();
    QVERIFY(before.size() > 1000);
    QVERIFY(before == after);
  }

  // Import: the progress window shows while the pictures are read, failures
  // are said after it closed (one message naming each), the readable
  // pictures come in, in their order, on top.
  void ImportShowsProgressAndSpeaksAfterIt() {
    Bitmap photo(64, 48);
    testing::FillGradient(photo, 0x204060);
    QVERIFY(SaveRaster(Path("one.bmp").toStdString(), photo));
    QVERIFY(SaveRaster(Path("two.png").toStdString(), photo));
    std::ofstream(Path("broken.jpg").toStdString()) << "not a picture";
    ShowCounter shows;
    progress_->installEventFilter(&shows);
    const int before = static_cast<int>(f_->Layers().size());
    dialogs_.OpenFiles.push_back({Path("one.bmp"), Path("broken.jpg"), Path("two.png")});
    QVERIFY(f_->Actions().Trigger("acImportRaster"));
    QVERIFY(shows.shows > 0);
    QVERIFY(!progress_->isVisible());
    QCOMPARE(static_cast<int>(f_->Layers().size()), before + 2);
    QCOMPARE(QString::fromStdString(f_->Layers()[0]->Name), QString("two"));
    QCOMPARE(QString::fromStdString(f_->Layers()[1]->Name), QString("one"));
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY(dialogs_.Errors[0].contains("broken.jpg"));
    QCOMPARE(dialogs_.progressShownAtError, QList<bool>{false});
  }

  // Esc pressed while the import runs stops it before the next picture.
  void EscStopsTheImport() {
    Bitmap photo(32, 32);
    testing::FillGradient(photo, 0x604020);
    QVERIFY(SaveRaster(Path("three.bmp").toStdString(), photo));
    const int before = static_cast<int>(f_->Layers().size());
    dialogs_.OpenFiles.push_back({Path("three.bmp"), Path("three.bmp")});
    ShowCounter shows;
    shows.escapeTo = progress_.get();  // the window in front takes the key
    progress_->installEventFilter(&shows);
    QVERIFY(f_->Actions().Trigger("acImportRaster"));
    QCOMPARE(shows.shows, 1);
    QCOMPARE(static_cast<int>(f_->Layers().size()), before);
    QVERIFY(!progress_->isVisible());
    QVERIFY(f_->StatusText(2).contains("stopped"));
    QVERIFY(dialogs_.Errors.isEmpty());
  }
};

QTEST_MAIN(RedrawTest)
#include "redraw_test.moc"
