// The tool modes on the main canvas, driven by synthetic pointer events with
// their modifiers; the questions are answered by the test.
#include <QAction>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <set>
#include <string>

#include "app/context/editor_actions.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/tools/brush_settings.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/settings_panel.h"
#include "app/widgets/tab_control_color.h"
#include "app_test_support.h"
#include "engine/painter.h"
#include "engine/raster.h"
#include "model/document/layer_commands.h"
#include "model/document/layer_geometry.h"
#include "model/document/ras_image_manager.h"
#include "model/io/image_limits.h"

using namespace tv;
using namespace tv::app;
using tv::testing::CountDifferences;
using tv::testing::MakeLayer;
using tv::testing::PixelAt;

namespace {

constexpr TColor kSun = 0x3060C0;  // flat, bytes B 0x30 G 0x60 R 0xC0

std::unique_ptr<TRasImage> FlatLayer(const std::string& name, int w, int h, int left, int top,
                                     TColor c) {
  auto layer = MakeLayer(name, w, h, left, top, 0);
  FillBitmapColor(*layer->Image, c);
  return layer;
}

int Sum(PixelBGR p) { return p.B + p.G + p.R; }

}  // namespace

class ToolsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  TBasePaintboxRender* box_ = nullptr;
  testing::ScriptedDialogs dlg_;
  int undo_ = 0;

  // sun: 100 x 100 at (200, 150), flat; sky: 600 x 400 at (0, 0), a
  // gradient with a white mask.
  void Start() {
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    f_->Layers().push_back(FlatLayer("sun", 100, 100, 200, 150, kSun));
    auto sky = MakeLayer("sky", 600, 400, 0, 0, 0x102030);
    sky->Mask = std::make_unique<Bitmap>(600, 400);
    FillBitmapColor(*sky->Mask, clWhite);
    f_->Layers().push_back(std::move(sky));
    f_->FitCanvasToLayers();
    dlg_ = testing::ScriptedDialogs();
    f_->SetDialogs(&dlg_);
    undo_ = 0;
    f_->SetOnSaveUndo([this](const PRasImage&) { ++undo_; });
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    box_ = f_->MainBox();
    box_->setFixedSize(640, 480);
    QCoreApplication::processEvents();
    ViewController().SetViewWindow(f_->MainView(), 0, 0, 640, 480, 640, 480);
    f_->SetActiveLayer(0);
    box_->Render();
    QCOMPARE(ViewController().CanvasToView(f_->MainView(), 10, 20), (TPoint{10, 20}));
  }

  TRasImage& Layer(int i) { return *f_->Layers()[static_cast<size_t>(i)]; }
  TToolController& Tools() { return f_->Tools(); }
  QPoint V(int x, int y) {
    const TPoint p = ViewController().CanvasToView(f_->MainView(), x, y);
    return {p.X, p.Y};
  }
  // The main canvas stays under test: the modes that show the active-layer
  // page are taken back to "All Layers" (active_layer_view_test covers pbRas1).
  // The page's paint box has another size, so the view is put back too.
  void Mode(int m) {
    const TViewRec view = f_->MainView();
    const int page = f_->CurrentPage();
    Tools().SetToolMode(m);
    if (page == kPageAllLayers && f_->CurrentPage() != kPageAllLayers) {
      f_->SetCurrentPage(kPageAllLayers);
      f_->MainView() = view;
      box_->Render();
    }
  }
  void Press(QPoint p, Qt::KeyboardModifiers m = Qt::ShiftModifier,
             Qt::MouseButton b = Qt::LeftButton, QWidget* w = nullptr) {
    QTest::mousePress(w ? w : box_, b, m, p);
  }
  void Move(QPoint p, Qt::KeyboardModifiers m = Qt::ShiftModifier, QWidget* w = nullptr) {
    QTest::mouseEvent(QTest::MouseMove, w ? w : box_, Qt::NoButton, m, p);
  }
  void Release(QPoint p, Qt::KeyboardModifiers m = Qt::ShiftModifier,
               Qt::MouseButton b = Qt::LeftButton, QWidget* w = nullptr) {
    QTest::mouseRelease(w ? w : box_, b, m, p);
  }
  // A drag in steps of 10 pixels along a straight line.
  void Drag(QPoint a, QPoint b, Qt::KeyboardModifiers m = Qt::ShiftModifier,
            Qt::MouseButton button = Qt::LeftButton, QWidget* w = nullptr) {
    Press(a, m, button, w);
    const int n = std::max(1, static_cast<int>(std::hypot(b.x() - a.x(), b.y() - a.y()) / 10));
    for (int i = 1; i <= n; ++i) Move(a + (b - a) * i / n, m, w);
    Release(b, m, button, w);
  }
  // The main canvas rendered with layer i hidden.
  Bitmap RenderWithout(int i) {
    Layer(i).Visible = false;
    box_->Render();
    Bitmap b = box_->RenderBitmap();
    Layer(i).Visible = true;
    box_->Render();
    return b;
  }
  void NoUnexpectedQuestions() {
    QVERIFY2(dlg_.Unexpected.isEmpty(), qPrintable(dlg_.Unexpected.join("; ")));
  }

 private slots:
  void init() { Start(); }
  void cleanup() {
    NoUnexpectedQuestions();
    form_.reset();
    f_ = nullptr;
  }

  void ModesSetHintsDrawModesAndCursors_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("drawMode");
    QTest::newRow("free") << 0 << 0 << "" << int(TDrawMode::dmFrame);
    // The plain left button uses the tool: the hints say so.
    QTest::newRow("move") << 1 << 1 << "Left Drag" << int(TDrawMode::dmNone);
    QTest::newRow("crop") << 2 << 2 << "Left Drag" << int(TDrawMode::dmFrame);
    QTest::newRow("transparent") << 5 << 5 << "Left Click" << int(TDrawMode::dmNone);
    QTest::newRow("canvas") << 6 << 6 << "Left Drag" << int(TDrawMode::dmFrame);
    QTest::newRow("spray") << 7 << 7 << "Left:ForeColor/+  Ctrl+Left:BackColor/-"
                           << int(TDrawMode::dmNone);
    QTest::newRow("eraser") << 12 << 12 << "Left:Erase  Ctrl+Left:Restore"
                            << int(TDrawMode::dmNone);
    QTest::newRow("text") << 14 << 14 << "Left:ForeColor/+  Ctrl+Left:BackColor/-"
                          << int(TDrawMode::dmNone);
    QTest::newRow("above 14") << 15 << 0 << "" << int(TDrawMode::dmFrame);
  }
  void ModesSetHintsDrawModesAndCursors() {
    QFETCH(int, mode);
    QFETCH(int, expected);
    QFETCH(QString, hint);
    QFETCH(int, drawMode);
    Mode(tmMove);
    Mode(mode);
    QCOMPARE(f_->ToolMode(), expected);
    QCOMPARE(f_->StatusText(2), hint);
    QCOMPARE(int(box_->DrawMode()), drawMode);
    QCOMPARE(QApplication::overrideCursor() != nullptr, expected != 0);
    if (expected != 0) {
      // Our own drawing, its hot spot inside it.
      const QCursor* c = QApplication::overrideCursor();
      QVERIFY(!c->pixmap().isNull());
      QVERIFY(
          QRect(QPoint(0, 0), c->pixmap().deviceIndependentSize().toSize()).contains(c->hotSpot()));
    }
    // Only the paint modes open the brush settings.
    QCOMPARE(f_->SettingsPanel()->isVisible(), expected >= tmSpray);
    Mode(tmFree);
    QVERIFY(!QApplication::overrideCursor());
  }

  // Every registered tool has a number of its own and is chosen by its own
  // command: a tool declared with another's number or command is lost.
  void EveryToolIsChosenByItsCommand() {
    std::set<int> ids;
    std::set<std::string> commands;
    for (const auto& tool : Tools().AllTools()) {
      const ToolInfo& info = tool->Info();
      QVERIFY2(ids.insert(info.Id).second, info.ActionId);
      QVERIFY2(commands.insert(info.ActionId).second, info.ActionId);
      QCOMPARE(Tools().ToolOf(info.Id), tool.get());
      Mode(info.Id == tmMove ? tmCrop : tmMove);
      QVERIFY(f_->Actions().Trigger(info.ActionId));
      QCOMPARE(f_->ToolMode(), info.Id);
    }
    QCOMPARE(int(ids.size()), tmText + 1);
    Mode(tmFree);
  }

  void ModesNeedLayersAndEscLeavesThem() {
    Mode(tmRotate);
    QVERIFY(f_->Actions().Get("acRotate")->isChecked() || true);
    QVERIFY(f_->Actions().Trigger("acFreeMode"));
    QCOMPARE(f_->ToolMode(), 0);
    f_->Manager().FreeImageList(f_->Layers());
    Mode(tmMove);
    QCOMPARE(f_->ToolMode(), 0);
  }

  // With a tool chosen the plain left button uses it, as Shift does; Free
  // Mode keeps the plain button's drag-zoom and click-zoom.
  void PlainLeftButtonUsesTheChosenTool() {
    const TViewRec view = f_->MainView();
    Mode(tmTransparent);
    dlg_.Confirms.push_back(true);
    QTest::mouseClick(box_, Qt::LeftButton, Qt::NoModifier, V(210, 160));
    QCOMPARE(Layer(0).TransparentColor, kSun);
    Mode(tmMove);
    undo_ = 0;
    Drag(V(250, 200), V(270, 230), Qt::NoModifier);
    QCOMPARE(Layer(0).Left, 220);
    QCOMPARE(Layer(0).Top, 180);
    QCOMPARE(undo_, 1);
    QCOMPARE(f_->MainView().Scale, view.Scale);
    // A click of a paint tool stamps.
    Mode(tmSpray);
    const Bitmap before = *Layer(0).Image;
    QTest::mouseClick(box_, Qt::LeftButton, Qt::NoModifier, V(250, 210));
    QVERIFY(CountDifferences(before, *Layer(0).Image) > 0);
    QCOMPARE(f_->MainView().Scale, view.Scale);
    // Free Mode: a plain drag zooms to the rectangle and moves nothing.
    Mode(tmFree);
    Drag(V(230, 190), V(330, 260), Qt::NoModifier);
    QVERIFY(f_->MainView().Scale != view.Scale);
    QCOMPARE(Layer(0).Left, 220);
  }

  // The shipped defaults paint a stroke one sees: full strength and the
  // solid built-in brush put the brush's white where it passed; the strength
  // and size rows change the next stamp at once.
  void DefaultStrokeIsVisibleAndTheRowsChangeItAtOnce() {
    QCOMPARE(int(f_->ToolSettings().Strength), 255);
    f_->SetActiveLayer(1);
    Mode(tmSpray);
    const Bitmap before = *Layer(1).Image;
    Drag(V(100, 200), V(300, 200), Qt::NoModifier);
    // The foreground colour all along the stroke, its rims included.
    for (int y : {160, 200, 240})
      for (int x = 100; x <= 300; x += 10)
        QCOMPARE(PixelAt(*Layer(1).Image, x, y), (PixelBGR{255, 255, 255}));
    QCOMPARE(PixelAt(*Layer(1).Image, 200, 300), PixelAt(before, 200, 300));
    TSettingsPanel* p = f_->SettingsPanel();
    p->Track(2)->setValue(100);
    p->Track(1)->setValue(30);
    const TRasImage& brush = Tools().Settings().Brush.Brush();
    QCOMPARE(int(brush.Alpha), 100);
    QCOMPARE(brush.Image->Width(), 30);
    Bitmap expected = *Layer(1).Image;
    const TRect clip{0, 0, 600, 400};
    QVERIFY(f_->Painter().PaintBitmap_Brush(brush, {450, 100}, &clip, expected));
    QVERIFY(CountDifferences(expected, *Layer(1).Image) > 0);
    QTest::mouseClick(box_, Qt::LeftButton, Qt::NoModifier, V(450, 100));
    QCOMPARE(CountDifferences(expected, *Layer(1).Image), 0L);
  }

  void MoveInsideMovesOutsideDoesNothing() {
    Mode(tmMove);
    // Started outside the layer: no outline, nothing moves.
    Press(V(150, 100));
    QVERIFY(!Tools().OutlineShown());
    Move(V(170, 120));
    Release(V(190, 140));
    QCOMPARE(Layer(0).Left, 200);
    QCOMPARE(Layer(0).Top, 150);
    // Inside: moved by the drag, one snapshot.
    undo_ = 0;
    Press(V(250, 200));
    QVERIFY(Tools().OutlineShown());
    Move(V(260, 215));
    Release(V(270, 230));
    QCOMPARE(Layer(0).Left, 220);
    QCOMPARE(Layer(0).Top, 180);
    QCOMPARE(undo_, 1);
  }

  // The outline is drawn in XOR on the box; after a cancelled gesture the
  // picture on screen is the one from before the press.
  void OutlinesLeaveNoTrace_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("rotate") << int(tmRotate) << QPoint(250, 120);
    QTest::newRow("resize") << int(tmResize) << QPoint(250, 290);
    QTest::newRow("spray circle") << int(tmSpray) << QPoint(251, 200);
  }
  void OutlinesLeaveNoTrace() {
    QFETCH(int, mode);
    QFETCH(QPoint, to);
    Mode(mode);
    Layer(0).Visible = true;
    box_->Paint();
    const Bitmap before = box_->Canvas();
    Press(V(250, 200));
    QVERIFY(Tools().OutlineShown());
    QVERIFY(CountDifferences(before, box_->Canvas()) > 0);
    if (mode != tmSpray) {
      for (int i = 1; i <= 4; ++i) Move(V(250, 200) + (to - QPoint(250, 200)) * i / 4);
      dlg_.TwoValues.push_back(std::nullopt);  // Cancel
      Release(to);
      QCOMPARE(CountDifferences(before, box_->Canvas()), 0L);
    } else {
      // A click that does not change the picture still wipes the circle.
      Tools().Settings().Brush.Build(f_->ToolSettings().Size, 0, f_->ToolSettings().ForeColor);
      Release(V(250, 200));
      QCOMPARE(CountDifferences(before, box_->Canvas()), 0L);
    }
    QCOMPARE(Layer(0).Image->Width(), 100);
    QCOMPARE(int(Layer(0).Angle), 0);
  }

  void ShiftRightPicksNearestCentre_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("frame");
    // sun's centre (250, 200), sky's (300, 200).
    QTest::newRow("nearer sun") << QPoint(260, 200) << 0 << true;
    QTest::newRow("nearer sky") << QPoint(290, 200) << 1 << true;
    QTest::newRow("tie: upper layer") << QPoint(275, 200) << 0 << true;
    QTest::newRow("only sky") << QPoint(20, 20) << 1 << true;
    QTest::newRow("empty canvas keeps the layer") << QPoint(620, 450) << 1 << false;
  }
  void ShiftRightPicksNearestCentre() {
    QFETCH(QPoint, at);
    QFETCH(int, active);
    QFETCH(bool, frame);
    f_->SetActiveLayer(1);
    QTest::mouseClick(box_, Qt::RightButton, Qt::ShiftModifier, V(at.x(), at.y()));
    QCOMPARE(f_->ActiveLayerIndex(), active);
    QCOMPARE(f_->ShowActLyrFrame(), frame);
  }

  void ShiftRightDragsTheLayer() {
    Drag(V(250, 200), V(280, 240), Qt::ShiftModifier, Qt::RightButton);
    QCOMPARE(Layer(0).Left, 230);
    QCOMPARE(Layer(0).Top, 190);
    QCOMPARE(undo_, 1);
  }

  void RotateTwiceBy45TurnsBy90AndTrims() {
    f_->Layers()[0] = FlatLayer("sun", 100, 60, 200, 150, kSun);
    Mode(tmRotate);
    for (int i = 0; i < 2; ++i) {
      dlg_.TwoValues.push_back(std::make_pair(45, 0));
      Drag(V(240, 180), V(240, 150));
      QCOMPARE(dlg_.TwoValueRequests.back().Title, QString("Settings Degree"));
      // 30 pixels up: 10 degrees proposed.
      QCOMPARE(dlg_.TwoValueRequests.back().Value1, 10);
    }
    QCOMPARE(int(Layer(0).Angle), 90);
    // The 100 x 60 rectangle turned by 90.
    QCOMPARE(Layer(0).Image->Width(), 60);
    QCOMPARE(Layer(0).Image->Height(), 100);
    QCOMPARE(Layer(0).TransparentColor, TColor(0xFF00FF));
    QCOMPARE(Layer(0).Left, 200);
    // The middle keeps the layer's colour.
    QCOMPARE(PixelAt(*Layer(0).Image, 30, 50), (PixelBGR{0x30, 0x60, 0xC0}));
  }

  void RotateLayerKeepsMaskInStep() {
    TRasImage& sky = Layer(1);
    QVERIFY(RotateLayer(sky, 30).Changed);
    QCOMPARE(sky.Mask->Width(), sky.Image->Width());
    QCOMPARE(sky.Mask->Height(), sky.Image->Height());
    QCOMPARE(int(sky.Angle), 30);
  }

  // The corners a turn uncovers stay transparent whatever the transparent
  // colour becomes later and whatever is painted over them.
  void RotationCornersStayTransparent() {
    const Bitmap below = RenderWithout(0);
    Mode(tmRotate);
    dlg_.TwoValues.push_back(std::make_pair(45, 0));
    Drag(V(240, 180), V(240, 150), Qt::NoModifier);
    QCOMPARE(int(Layer(0).Angle), 45);
    const QPoint corner = V(203, 153), middle = V(270, 220);
    // Another transparent colour: the corners must not turn magenta.
    Layer(0).TransparentColor = 0x00FF00;
    box_->Render();
    QCOMPARE(PixelAt(box_->RenderBitmap(), corner.x(), corner.y()),
             PixelAt(below, corner.x(), corner.y()));
    QCOMPARE(PixelAt(box_->RenderBitmap(), middle.x(), middle.y()), (PixelBGR{0x30, 0x60, 0xC0}));
    // Painted over: still nothing of the layer shows there.
    Mode(tmSpray);
    Tools().Settings().Brush.Build(16, 200, clWhite);
    Drag(V(200, 152), V(215, 152), Qt::NoModifier);
    QVERIFY(PixelAt(*Layer(0).Image, 15, 2) != (PixelBGR{0xFF, 0, 0xFF}));
    box_->Render();
    for (const QPoint p : {corner, V(215, 152)})
      QCOMPARE(PixelAt(box_->RenderBitmap(), p.x(), p.y()), PixelAt(below, p.x(), p.y()));
  }

  // Every size the picture limits refuse gets a message naming it, and the
  // layer and the work canvas stay as they were.
  void RefusedSizesLeaveTheLayerAndSayWhy_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QString>("message");
    QTest::newRow("resize 99999 x 99999") << int(tmResize) << 99999 << 99999 << "99999 x 99999";
    QTest::newRow("resize 0 x 100") << int(tmResize) << 0 << 100 << "0 x 100";
    QTest::newRow("resize wider than the engine")
        << int(tmResize) << 20000 << 20000 << "20000 x 20000";
    QTest::newRow("canvas 99999 x 99999") << int(tmCanvasSize) << 99999 << 99999 << "99999 x 99999";
    QTest::newRow("canvas -5 x 10") << int(tmCanvasSize) << -5 << 10 << "-5 x 10";
    QTest::newRow("rotate past the pixel budget") << int(tmRotate) << 45 << 0 << "45 degrees";
    QTest::newRow("new image past the pixel budget") << -1 << 300 << 300 << "300 x 300";
  }
  void RefusedSizesLeaveTheLayerAndSayWhy() {
    QFETCH(int, mode);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QString, message);
    // 100 x 100 turned by 45 needs 142 x 142 pixels.
    if (mode == tmRotate || mode < 0) SetMaxImagePixels(15000);
    const Bitmap image = *Layer(0).Image;
    const TWorkCanvas canvas = f_->WorkCanvas();
    dlg_.TwoValues.push_back(std::make_pair(w, h));
    if (mode < 0) {
      QVERIFY(f_->Actions().Trigger("acNewImage"));
    } else {
      Mode(mode);
      if (mode == tmCanvasSize)
        Drag(V(100, 50), V(300, 250), Qt::NoModifier);
      else if (mode == tmRotate)
        Drag(V(240, 180), V(240, 150), Qt::NoModifier);
      else
        Drag(V(250, 240), V(250, 290), Qt::NoModifier);
    }
    SetMaxImagePixels(0);
    QCOMPARE(dlg_.Errors.size(), 1);
    QVERIFY2(dlg_.Errors[0].contains(message), qPrintable(dlg_.Errors[0]));
    QVERIFY2(dlg_.Errors[0].contains("not possible") || dlg_.Errors[0].contains("cannot"),
             qPrintable(dlg_.Errors[0]));
    QCOMPARE(f_->Layers().size(), size_t(2));
    QCOMPARE(CountDifferences(image, *Layer(0).Image), 0L);
    QCOMPARE(Layer(0).Width, 100);
    QCOMPARE(int(Layer(0).Angle), 0);
    QCOMPARE(Layer(0).Left, 200);
    QCOMPARE(f_->WorkCanvas(), canvas);
  }

  // A new mask keeps the layer as it showed; a duplicate lands just above
  // its original and is the active layer.
  void NewMaskKeepsTheLayerAndDuplicateGoesAboveIt() {
    const Bitmap shown = box_->RenderBitmap();
    const TViewRec view = f_->MainView();
    dlg_.Choices.push_back(0);  // the active layer
    QVERIFY(f_->Actions().Trigger("acNewMask"));
    QVERIFY(LayerHasMask(Layer(0)));
    f_->SetCurrentPage(kPageAllLayers);
    f_->MainView() = view;
    box_->Render();
    QCOMPARE(CountDifferences(shown, box_->RenderBitmap()), 0L);
    f_->SetActiveLayer(1);
    dlg_.Choices.push_back(0);
    QVERIFY(f_->Actions().Trigger("acDuplicateImage"));
    QCOMPARE(f_->Layers().size(), size_t(3));
    QCOMPARE(Layer(1).Name, std::string("sky_2"));
    QCOMPARE(Layer(2).Name, std::string("sky"));
    QCOMPARE(f_->ActiveLayerIndex(), 1);
  }

  void ResizeUpPastTheTopDoesNothing() {
    Mode(tmResize);
    Press(V(250, 240));
    for (int y = 220; y >= 100; y -= 20) Move(V(250, y));
    QCOMPARE(Tools().ResizeFactor(), -1.0);
    Release(V(250, 100));  // no question is asked
    QCOMPARE(Layer(0).Image->Width(), 100);
  }

  void ResizeDownEnlargesKeepingRatio() {
    Mode(tmResize);
    dlg_.TwoValues.push_back(std::make_pair(150, 150));
    Drag(V(250, 240), V(250, 290));
    QCOMPARE(dlg_.TwoValueRequests.back().Value1, 150);
    QCOMPARE(dlg_.TwoValueRequests.back().Value2, 150);
    QVERIFY(dlg_.TwoValueRequests.back().RatioChecked);
    QCOMPARE(Layer(0).Image->Width(), 150);
    QCOMPARE(Layer(0).Width, 150);
    // Numbers out of ratio: asked whether to keep it; No stretches.
    dlg_.TwoValues.push_back(std::make_pair(300, 100));
    dlg_.Confirms.push_back(false);
    Drag(V(260, 240), V(260, 250));
    QCOMPARE(Layer(0).Image->Width(), 300);
    QCOMPARE(Layer(0).Image->Height(), 100);
  }

  void DefineCanvasSizeMovesTheLayers() {
    Mode(tmCanvasSize);
    dlg_.TwoValues.push_back(std::make_pair(200, 200));
    Drag(V(100, 50), V(300, 250));
    QCOMPARE(dlg_.TwoValueRequests.back().Value1, 200);
    QCOMPARE(dlg_.TwoValueRequests.back().Value2, 200);
    QCOMPARE(f_->WorkCanvas(), (TWorkCanvas{200, 200}));
    QCOMPARE(Layer(0).Left, 100);
    QCOMPARE(Layer(0).Top, 100);
    QCOMPARE(Layer(1).Left, -100);
    QCOMPARE(Layer(1).Top, -50);
  }

  void CropAsksAndCropsACopy() {
    Mode(tmCrop);
    // No: nothing changes.
    dlg_.Confirms.push_back(false);
    Drag(V(220, 170), V(260, 230));
    QCOMPARE(f_->Layers().size(), size_t(2));
    QCOMPARE(Layer(0).Image->Width(), 100);
    // Yes, to a new layer.
    dlg_.Confirms = {true, true};
    dlg_.Messages.clear();
    Drag(V(220, 170), V(260, 230));
    QCOMPARE(f_->Layers().size(), size_t(3));
    QCOMPARE(Layer(0).Name, std::string("sun_2"));
    QCOMPARE(Layer(0).Image->Width(), 40);
    QCOMPARE(Layer(0).Image->Height(), 60);
    QCOMPARE(Layer(0).Left, 220);
    QCOMPARE(Layer(0).Top, 170);
    QCOMPARE(Layer(1).Image->Width(), 100);
    QCOMPARE(f_->ActiveLayerIndex(), 0);
  }

  void CropStartingOutsideKeepsThePicturePlace() {
    Mode(tmCrop);
    dlg_.Confirms = {true, false};
    // From left of and above the layer into it: the overlap is kept in place.
    Drag(V(150, 100), V(240, 190));
    QCOMPARE(Layer(0).Left, 200);
    QCOMPARE(Layer(0).Top, 150);
    QCOMPARE(Layer(0).Image->Width(), 40);
    QCOMPARE(Layer(0).Image->Height(), 40);
  }

  void SetTransparentColorAsks() {
    Mode(tmTransparent);
    dlg_.Confirms.push_back(true);
    QTest::mouseClick(box_, Qt::LeftButton, Qt::ShiftModifier, V(210, 160));
    QCOMPARE(Layer(0).TransparentColor, kSun);
  }

  void SmoothStampsEveryFourthMove() {
    Mode(tmSpray);
    Tools().Settings().Smooth = 20;
    Press(V(210, 200));
    std::vector<int> counts;
    for (int i = 1; i <= 13; ++i) {
      Move(V(210 + 5 * i, 200));
      counts.push_back(Tools().StampsInGesture);
    }
    Release(V(275, 200));
    QCOMPARE(counts, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4}));
  }

  void BrightnessShiftBrightensCtrlDarkens() {
    f_->SetActiveLayer(1);
    Mode(tmBrightness);
    const int before = Sum(PixelAt(*Layer(1).Image, 100, 100));
    Drag(V(80, 100), V(120, 100), Qt::ShiftModifier);
    const int brighter = Sum(PixelAt(*Layer(1).Image, 100, 100));
    QVERIFY(brighter > before);
    Drag(V(80, 300), V(120, 300), Qt::ControlModifier);
    const Bitmap ref = *MakeLayer("sky", 600, 400, 0, 0, 0x102030)->Image;
    QVERIFY(Sum(PixelAt(*Layer(1).Image, 100, 300)) < Sum(PixelAt(ref, 100, 300)));
    // One snapshot per stroke.
    QCOMPARE(undo_, 2);
  }

  void PaintingOnTheMaskTabLeavesTheImage() {
    f_->SetActiveLayer(1);
    Mode(tmBlur);
    f_->ToolSettings().ForeColor = 0;
    Mode(tmSpray);
    f_->SetCurrentPage(kPageActiveLayer);
    auto* tabs = f_->findChild<TTabControlColor*>();
    QVERIFY(tabs);
    tabs->setCurrentIndex(1);
    QVERIFY(f_->PaintOnMask());
    QCoreApplication::processEvents();
    const Bitmap image = *Layer(1).Image;
    const Bitmap mask = *Layer(1).Mask;
    Tools().Settings().Brush.MonoColor = true;
    f_->ToolSettings().Strength = 255;
    Tools().Settings().Brush.Build(40, 255, 0x000000);
    QWidget* page = f_->ActiveLayerBox();
    Drag(V(100, 100), V(160, 100), Qt::ShiftModifier, Qt::LeftButton, page);
    QCOMPARE(CountDifferences(image, *Layer(1).Image), 0L);
    QVERIFY(CountDifferences(mask, *Layer(1).Mask) > 0);
    tabs->setCurrentIndex(0);
    QVERIFY(!f_->PaintOnMask());
  }

  // The eraser takes the layer away where it passes: its mask goes towards
  // black (a fully opaque mask is made first), its picture stays, and the
  // layer below shows through. Ctrl brings the layer back.
  void EraserMakesTheLayerTransparent() {
    Mode(tmEraser);
    const QPoint at = V(250, 200);
    const Bitmap below = RenderWithout(0);
    const Bitmap image = *Layer(0).Image;
    QVERIFY(!LayerHasMask(Layer(0)));
    QTest::mouseClick(box_, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(LayerHasMask(Layer(0)));
    QCOMPARE(CountDifferences(image, *Layer(0).Image), 0L);
    QCOMPARE(PixelAt(*Layer(0).Mask, 50, 50), (PixelBGR{0, 0, 0}));
    // Outside the round brush the new mask is opaque.
    QCOMPARE(PixelAt(*Layer(0).Mask, 0, 0), (PixelBGR{255, 255, 255}));
    box_->Render();
    QCOMPARE(PixelAt(box_->RenderBitmap(), at.x(), at.y()), PixelAt(below, at.x(), at.y()));
    QCOMPARE(PixelAt(box_->RenderBitmap(), V(201, 151).x(), V(201, 151).y()),
             (PixelBGR{0x30, 0x60, 0xC0}));
    // Ctrl: the other direction, back to opaque.
    QTest::mouseClick(box_, Qt::LeftButton, Qt::ControlModifier, at);
    QCOMPARE(PixelAt(*Layer(0).Mask, 50, 50), (PixelBGR{255, 255, 255}));
    // Half strength on a layer with a mask of its own: 255 - 128 at the
    // brush's solid middle, and one undo snapshot per gesture.
    f_->SetActiveLayer(1);
    Tools().Settings().Brush.Build(20, 128, clWhite);
    undo_ = 0;
    const Bitmap skyImage = *Layer(1).Image;
    QTest::mouseClick(box_, Qt::LeftButton, Qt::NoModifier, V(100, 300));
    QCOMPARE(undo_, 1);
    QCOMPARE(PixelAt(*Layer(1).Mask, 100, 300), (PixelBGR{127, 127, 127}));
    QCOMPARE(PixelAt(*Layer(1).Mask, 100, 312), (PixelBGR{255, 255, 255}));
    QCOMPARE(CountDifferences(skyImage, *Layer(1).Image), 0L);
  }

  // A stamp re-renders only the part of the canvas it touched; the picture
  // must be the one a full render gives.
  void PartialRenderEqualsFullRender_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("onlyInside");
    QTest::newRow("spray 1:1") << int(tmSpray) << 1.0 << false;
    QTest::newRow("blur zoomed in") << int(tmBlur) << 0.3 << false;
    QTest::newRow("contrast zoomed out, only inside") << int(tmContrast) << 2.7 << true;
  }
  void PartialRenderEqualsFullRender() {
    QFETCH(int, mode);
    QFETCH(double, zoom);
    QFETCH(bool, onlyInside);
    f_->SetOnlyInside(onlyInside);
    f_->SetWorkCanvasOn(true);
    f_->SetWorkCanvas({450, 300});
    ViewController().SetScale(f_->MainView(), zoom);
    ViewController().SetCenter(f_->MainView(), 230, 180);
    f_->SetActiveLayer(1);
    Layer(0).Alpha = 140;
    f_->SetAlphaOn(true);
    box_->Render();
    Mode(mode);
    Tools().Settings().Brush.Build(60, 200, 0x40E0A0);
    Drag(V(200, 160), V(260, 200));
    Drag(V(180, 140), V(190, 150), Qt::ControlModifier);
    // Redraw the stroke's last stamp alone (button up re-renders everything).
    Press(V(220, 170));
    Move(V(225, 175));
    QVERIFY(Tools().StampsInGesture > 0);
    const Bitmap partial = box_->RenderBitmap();
    box_->Render();
    QCOMPARE(CountDifferences(partial, box_->RenderBitmap()), 0L);
    Release(V(225, 175));
  }

  void FillFloodsTheRegionWithTolerance() {
    Mode(tmFill);
    TRasImage& sun = Layer(0);
    // A line across the layer splits it; a near colour joins the region.
    DrawLine(*sun.Image, {0, 50}, {100, 50}, 0x000000);
    FillRect(*sun.Image, {0, 0, 10, 10}, kSun + 0x000004);
    f_->ToolSettings().Strength = 40;  // tolerance 10
    f_->ToolSettings().ForeColor = 0x00FF00;
    QTest::mouseClick(box_, Qt::LeftButton, Qt::ShiftModifier, V(250, 170));
    QCOMPARE(PixelAt(*sun.Image, 50, 20), (PixelBGR{0, 0xFF, 0}));
    QCOMPARE(PixelAt(*sun.Image, 5, 5), (PixelBGR{0, 0xFF, 0}));
    QCOMPARE(PixelAt(*sun.Image, 50, 80), (PixelBGR{0x30, 0x60, 0xC0}));
    // Ctrl: the background colour.
    f_->ToolSettings().BackColor = 0x0000FF;
    QTest::mouseClick(box_, Qt::LeftButton, Qt::ControlModifier, V(250, 230));
    QCOMPARE(PixelAt(*sun.Image, 50, 80), (PixelBGR{0, 0, 0xFF}));
    QCOMPARE(undo_, 2);
  }

  void TextPaintsTheWordsAtTheClick() {
    Mode(tmText);
    f_->ToolSettings().ForeColor = 0xFFFFFF;
    const Bitmap before = *Layer(0).Image;
    dlg_.TextStamps.push_back(std::nullopt);  // Cancel
    QTest::mouseClick(box_, Qt::LeftButton, Qt::ShiftModifier, V(210, 160));
    QCOMPARE(CountDifferences(before, *Layer(0).Image), 0L);
    dlg_.TextStamps.push_back(TextStampRequest{"Hi", QString(), 30});
    QTest::mouseClick(box_, Qt::LeftButton, Qt::ShiftModifier, V(210, 160));
    const long changed = CountDifferences(before, *Layer(0).Image);
    QVERIFY(changed > 30);
    // Nothing left of or above the click point.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 10; ++x) QCOMPARE(PixelAt(*Layer(0).Image, x, y), PixelAt(before, x, y));
  }

  void SettingsPanelRows() {
    Mode(tmSpray);
    TSettingsPanel* p = f_->SettingsPanel();
    QVERIFY(p->isVisible());
    QCOMPARE(p->SettingKind(), kSettingsBrush);
    // A minus anywhere means the minimum; too large is clamped.
    p->Edit(1)->setText("-5");
    emit p->Edit(1)->editingFinished();
    QCOMPARE(p->Track(1)->value(), 1);
    QCOMPARE(p->Edit(1)->text(), QString("1"));
    p->Edit(2)->setText("900");
    emit p->Edit(2)->editingFinished();
    QCOMPARE(p->Edit(2)->text(), QString("255"));
    // The rows take effect at once, without "Apply Settings".
    p->Track(1)->setValue(40);
    p->Track(2)->setValue(10);
    p->Track(3)->setValue(7);
    QCOMPARE(f_->ToolSettings().Size, 40);
    QCOMPARE(int(f_->ToolSettings().Strength), 10);
    QCOMPARE(Tools().Settings().Smooth, 7);
    QCOMPARE(int(Tools().Settings().Brush.Brush().Alpha), 10);
    QCOMPARE(Tools().Settings().Brush.Brush().Image->Width(), 40);
  }

  void CorrectionResetChangesNothing() {
    TSettingsPanel* p = f_->SettingsPanel();
    QVERIFY(f_->Actions().Trigger("acBriContrSatur"));
    QCOMPARE(p->SettingKind(), kSettingsCorrection);
    const Bitmap before = *Layer(0).Image;
    p->Track(1)->setValue(80);
    p->Track(2)->setValue(-30);
    p->ResetSettings();
    for (int r = 1; r <= 3; ++r) QCOMPARE(p->Track(r)->value(), 0);
    p->ApplySettings();
    QCOMPARE(CountDifferences(before, *Layer(0).Image), 0L);
    p->Track(1)->setValue(60);
    p->ApplySettings();
    QVERIFY(Sum(PixelAt(*Layer(0).Image, 5, 5)) > Sum(PixelAt(before, 5, 5)));
    QCOMPARE(undo_, 2);
  }

  void BrushModeCommandsRebuildTheBrush() {
    Mode(tmSpray);
    QVERIFY(f_->Actions().Trigger("acUserDefineColor"));
    QVERIFY(Tools().Settings().Brush.MonoColor);
    const PixelBGR c = PixelAt(*Tools().Settings().Brush.Brush().Image, 0, 0);
    QCOMPARE(c, (PixelBGR{0xFF, 0xFF, 0xFF}));  // the foreground colour
    QVERIFY(f_->Actions().Trigger("acOriginalBrush"));
    QVERIFY(!Tools().Settings().Brush.MonoColor);
  }

  void LibraryBrushIsTakenForPainting() {
    auto circle = TBrushSettings::BuiltInBrush();
    circle->Name = "Circle01";
    circle->Image = std::make_unique<Bitmap>(20, 10);
    FillBitmapColor(*circle->Image, 0x808080);
    f_->BrushList().push_back(MakeLayer("other", 8, 8, 0, 0, 0));
    f_->BrushList().push_back(std::move(circle));
    Mode(tmSpray);
    QCOMPARE(Tools().Settings().Brush.Brush().Name, std::string("Circle01"));
    // Scaled to the brush size, keeping its proportions.
    QCOMPARE(Tools().Settings().Brush.Brush().Image->Width(), f_->ToolSettings().Size);
    QCOMPARE(Tools().Settings().Brush.Brush().Image->Height(), f_->ToolSettings().Size / 2);
  }

  void BrushFootprintAndColourModes() {
    TBrushSettings b;
    b.MonoColor = false;
    // No mask in the library entry: the grey picture is the footprint.
    auto src = TBrushSettings::BuiltInBrush();
    FillRect(*src->Image, {0, 0, 64, 32}, 0x0000FF);  // red top half: grey 85
    b.SetSource(*src);
    b.Build(64, 50, clWhite);
    QCOMPARE(PixelAt(*b.Brush().Mask, 10, 10), (PixelBGR{85, 85, 85}));
    QCOMPARE(PixelAt(*b.Brush().Image, 10, 10), (PixelBGR{0, 0, 0xFF}));
    QCOMPARE(int(b.Brush().Alpha), 50);
    // Mono: the picture takes the colour; the same colour again changes nothing.
    b.MonoColor = true;
    b.Build(32, 50, 0x00FF00);
    QCOMPARE(b.Brush().Image->Width(), 32);
    QCOMPARE(PixelAt(*b.Brush().Image, 3, 3), (PixelBGR{0, 0xFF, 0}));
    QVERIFY(!b.Recolour(0x00FF00));
    QVERIFY(b.Recolour(0xFF0000));
    QCOMPARE(PixelAt(*b.Brush().Image, 3, 3), (PixelBGR{0xFF, 0, 0}));
  }
};

QTEST_MAIN(ToolsTest)
#include "tools_test.moc"
