// The "Active Layer" page: each tab's picture against pictures computed here
// from the pixel rules, the page's output for export and copy, the tab
// colour, the "Preview Mask Result" button, and the tools on pbRas1 (the
// mask tab as the edit target, the colour of a stroke, no layer pick).
#include <QAction>
#include <QSlider>
#include <QToolButton>
#include <QtTest>
#include <cmath>

#include "app/context/editor_actions.h"
#include "app/frame/current_page.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/tools/brush_settings.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/settings_panel.h"
#include "app/widgets/tab_control_color.h"
#include "app_test_support.h"
#include "engine/raster.h"
#include "model/document/ras_image_manager.h"

using namespace tv;
using namespace tv::app;
using tv::testing::CountDifferences;
using tv::testing::MakeLayer;
using tv::testing::PixelAt;

namespace {

// The view's centre, (240, 150), lies inside the layers' bounds, so that no
// page change moves the view.
constexpr int kBoxW = 480, kBoxH = 300;
constexpr TColor kFill = 0x406080;  // canvas colour: R 0x80, G 0x60, B 0x40
// "leaf": 64 x 48 at (30, 20) with a mask and Alpha 150; "bare": 40 x 30 at
// (250, 160), outside the work canvas, without a mask. The work canvas is 201 x 151: the page fills
// only its even part, 200 x 150.
constexpr int kLeafX = 30, kLeafY = 20, kLeafW = 64, kLeafH = 48;
constexpr int kBareX = 250, kBareY = 160, kBareW = 40, kBareH = 30;

uint8_t Round(double v) { return static_cast<uint8_t>(std::nearbyint(v)); }

uint8_t& Byte(Bitmap& b, int x, int y, int channel) { return b.ScanLine(y)[x * 3 + channel]; }

// The first differing pixel, for the failure message.
QString FirstDifference(const Bitmap& actual, const Bitmap& expected) {
  for (int y = 0; y < actual.Height(); ++y)
    for (int x = 0; x < actual.Width(); ++x) {
      const PixelBGR a = PixelAt(actual, x, y), e = PixelAt(expected, x, y);
      if (!(a == e))
        return QStringLiteral("(%1,%2) is BGR(%3,%4,%5), expected BGR(%6,%7,%8)")
            .arg(x)
            .arg(y)
            .arg(a.B)
            .arg(a.G)
            .arg(a.R)
            .arg(e.B)
            .arg(e.G)
            .arg(e.R);
    }
  return {};
}

bool IsRedInk(PixelBGR p) { return p.R > 128 && p.G < 50 && p.B < 50; }

}  // namespace

class ActiveLayerViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  TBasePaintboxRender* box_ = nullptr;
  testing::ScriptedDialogs dlg_;

  void Start() {
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    auto leaf = MakeLayer("leaf", kLeafW, kLeafH, kLeafX, kLeafY, 0x204060, 150);
    leaf->Mask = std::make_unique<Bitmap>(kLeafW, kLeafH);
    for (int y = 0; y < kLeafH; ++y)
      for (int x = 0; x < kLeafW; ++x) {
        Byte(*leaf->Mask, x, y, 0) = static_cast<uint8_t>(x * 4);
        Byte(*leaf->Mask, x, y, 1) = static_cast<uint8_t>(y * 5);
        Byte(*leaf->Mask, x, y, 2) = static_cast<uint8_t>(255 - x - y);
      }
    f_->Layers().push_back(std::move(leaf));
    f_->Layers().push_back(MakeLayer("bare", kBareW, kBareH, kBareX, kBareY, 0x302010));
    f_->SetWorkCanvas({201, 151});
    f_->SetCanvasFillColor(kFill);
    dlg_ = testing::ScriptedDialogs();
    f_->SetDialogs(&dlg_);
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    box_ = f_->ActiveLayerBox();
    box_->setFixedSize(kBoxW, kBoxH);
    f_->SetCurrentPage(kPageActiveLayer);
    QCoreApplication::processEvents();
    f_->SetActiveLayer(0);
    IdentityView();
  }

  // Canvas pixel (x, y) shows at box pixel (x, y).
  void IdentityView() {
    ViewController().SetViewWindow(f_->MainView(), 0, 0, kBoxW, kBoxH, kBoxW, kBoxH);
    QCOMPARE(ViewController().CanvasToView(f_->MainView(), 10, 20), (TPoint{10, 20}));
    box_->Render();
  }

  TRasImage& Layer(int i) { return *f_->Layers()[static_cast<size_t>(i)]; }
  TTabControlColor* Tabs() { return f_->ActiveLayerTabs(); }
  QPoint V(int x, int y) {
    const TPoint p = ViewController().CanvasToView(f_->MainView(), x, y);
    return {p.X, p.Y};
  }
  void Show(int tab, bool preview) {
    f_->SetPreviewMaskResult(preview);
    Tabs()->setCurrentIndex(tab);
    box_->Render();
  }
  // Sets the tool mode and puts the page back to "Active Layer" afterwards.
  void Mode(int m) {
    f_->Tools().SetToolMode(m);
    QCOMPARE(f_->CurrentPage(), kPageActiveLayer);
  }
  void Stroke(QPoint a, QPoint b, Qt::KeyboardModifiers m) {
    QTest::mousePress(box_, Qt::LeftButton, m, a);
    for (int i = 1; i <= 6; ++i)
      QTest::mouseEvent(QTest::MouseMove, box_, Qt::NoButton, m, a + (b - a) * i / 6);
    QTest::mouseRelease(box_, Qt::LeftButton, m, b);
  }

  // What the page must show for the leaf layer: black, the even part of the
  // work canvas in the canvas colour, the layer at its canvas place.
  Bitmap ExpectedLeaf(int tab, bool preview) {
    Bitmap e(kBoxW, kBoxH);
    for (int y = 0; y < kBoxH; ++y)
      for (int x = 0; x < kBoxW; ++x) {
        const bool canvas = x < 200 && y < 150;
        Byte(e, x, y, 0) = canvas ? ColorBlue(kFill) : 0;
        Byte(e, x, y, 1) = canvas ? ColorGreen(kFill) : 0;
        Byte(e, x, y, 2) = canvas ? ColorRed(kFill) : 0;
      }
    const TRasImage& l = Layer(0);
    for (int y = 0; y < kLeafH; ++y)
      for (int x = 0; x < kLeafW; ++x)
        for (int c = 0; c < 3; ++c) {
          uint8_t& d = Byte(e, kLeafX + x, kLeafY + y, c);
          int s = Byte(*l.Image, x, y, c);
          const int m = Byte(*l.Mask, x, y, c);
          // Red, Green and Blue keep bytes 2, 1 and 0 of the image.
          if (tab >= 2 && c != 2 - (tab - 2)) s = 0;
          if (tab == 1) {
            d = preview ? Round(s * (std::min(m + 32, 255) / 255.0))
                        : Round((m * 230.0 + d * 25.0) / 255.0);
          } else {
            d = preview ? Round((s * m * l.Alpha + d * (65025.0 - m * l.Alpha)) / 65025.0)
                        : static_cast<uint8_t>(s);
          }
        }
    return e;
  }

 private slots:
  void init() { Start(); }
  void cleanup() {
    QVERIFY2(dlg_.Unexpected.isEmpty(), qPrintable(dlg_.Unexpected.join("; ")));
    form_.reset();
    f_ = nullptr;
  }

  void TheFiveTabs() {
    QCOMPARE(Tabs()->count(), 5);
    const QStringList captions{"Image", "Mask", "Red", "Green", "Blue"};
    for (int i = 0; i < 5; ++i) QCOMPARE(Tabs()->tabText(i), captions[i]);
    auto* button = f_->findChild<QToolButton*>(QStringLiteral("tbTransMask"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Preview Mask Result"));
    QVERIFY(button->isCheckable());
    // At the right end of the tab row.
    QVERIFY(button->geometry().right() >= Tabs()->parentWidget()->width() - 2);
  }

  void EachTabShowsItsPicture_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("preview");
    QTest::newRow("image raw: full opacity") << 0 << false;
    QTest::newRow("image composed: mask and Alpha") << 0 << true;
    QTest::newRow("mask raw: blended at 230") << 1 << false;
    QTest::newRow("mask composed: image times lifted mask") << 1 << true;
    QTest::newRow("red raw") << 2 << false;
    QTest::newRow("green composed") << 3 << true;
    QTest::newRow("blue raw") << 4 << false;
  }
  void EachTabShowsItsPicture() {
    QFETCH(int, tab);
    QFETCH(bool, preview);
    const Bitmap image = *Layer(0).Image;
    Show(tab, preview);
    const Bitmap expected = ExpectedLeaf(tab, preview);
    const Bitmap& actual = box_->RenderBitmap();
    QVERIFY2(CountDifferences(actual, expected) == 0,
             qPrintable(FirstDifference(actual, expected)));
    // The channel views only borrow the layer: all three channels remain.
    QCOMPARE(CountDifferences(image, *Layer(0).Image), 0L);
  }

  void MaskTabWithoutMaskSaysSo_data() {
    QTest::addColumn<bool>("preview");
    QTest::newRow("raw: the background behind the cross") << false;
    QTest::newRow("composed: the image behind the cross") << true;
  }
  void MaskTabWithoutMaskSaysSo() {
    QFETCH(bool, preview);
    f_->SetActiveLayer(1);
    Show(1, preview);
    const Bitmap& b = box_->RenderBitmap();
    const TRasImage& l = Layer(1);
    const PixelBGR red{0, 0, 255};
    // The outline's corners.
    for (const auto& [x, y] : {std::pair{kBareX, kBareY}, std::pair{kBareX + kBareW - 1, kBareY},
                               std::pair{kBareX, kBareY + kBareH - 1},
                               std::pair{kBareX + kBareW - 1, kBareY + kBareH - 1}})
      QCOMPARE(PixelAt(b, x, y), red);
    // Both diagonals cross every inner row; every other pixel inside shows
    // the image (composed) or the canvas colour (raw).
    int behind = 0;
    for (int y = kBareY + 1; y < kBareY + kBareH - 1; ++y) {
      const double t = static_cast<double>(y - kBareY) / kBareH;
      const int down = kBareX + static_cast<int>(std::lround(t * kBareW));
      const int up = kBareX + kBareW - static_cast<int>(std::lround(t * kBareW));
      bool downHit = false, upHit = false;
      for (int dx = -1; dx <= 1; ++dx) {
        downHit |= PixelAt(b, down + dx, y) == red;
        upHit |= PixelAt(b, up + dx, y) == red;
      }
      QVERIFY2(downHit && upHit, qPrintable(QStringLiteral("row %1").arg(y)));
      for (int x = kBareX + 1; x < kBareX + kBareW - 1; ++x) {
        const PixelBGR p = PixelAt(b, x, y);
        if (p == red) continue;
        const PixelBGR want = preview ? PixelAt(*l.Image, x - kBareX, y - kBareY) : PixelBGR{};
        QCOMPARE(p, want);
        ++behind;
      }
    }
    QVERIFY(behind > (kBareW - 2) * (kBareH - 2) * 3 / 4);
    // The message, with the layer's name, right of the middle: red ink where
    // its text runs and none after it.
    const QString text = QStringLiteral("[ bare ] No Mask Data!");
    const QFontMetrics fm(f_->font());
    const int x0 = kBoxW / 2 + 20, y0 = kBoxH / 2 - 20;
    const int x1 = std::min(kBoxW, x0 + fm.horizontalAdvance(text));
    int inkInText = 0, inkAfter = 0, lastInk = -1;
    for (int y = y0; y < y0 + fm.height(); ++y)
      for (int x = x0 - 4; x < kBoxW; ++x) {
        if (!IsRedInk(PixelAt(b, x, y))) continue;
        (x < x0 || x > x1 + 2 ? inkAfter : inkInText)++;
        lastInk = std::max(lastInk, x);
      }
    QVERIFY(inkInText > 20);
    QCOMPARE(inkAfter, 0);
    QVERIFY2(lastInk > x1 - 12,
             qPrintable(QStringLiteral("text ends at %1, not %2").arg(lastInk).arg(x1)));
    // A layer with a mask has no message.
    f_->SetActiveLayer(0);
    box_->Render();
    for (int y = y0; y < y0 + fm.height(); ++y)
      for (int x = x0; x < kBoxW; ++x) QVERIFY(!IsRedInk(PixelAt(box_->RenderBitmap(), x, y)));
  }

  // The page's picture for export, copy and print: the layer alone at its
  // own size on the canvas colour.
  void CurrentPagePictureFollowsTabAndPreview_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("preview");
    QTest::newRow("image raw") << 0 << false;
    QTest::newRow("image composed") << 0 << true;
    QTest::newRow("mask") << 1 << true;
    QTest::newRow("green composed") << 3 << true;
    QTest::newRow("red raw") << 2 << false;
  }
  void CurrentPagePictureFollowsTabAndPreview() {
    QFETCH(int, tab);
    QFETCH(bool, preview);
    Show(tab, preview);
    Bitmap out;
    QVERIFY(RenderCurrentPage(*f_, out));
    const TRasImage& l = Layer(0);
    Bitmap e(kLeafW, kLeafH);
    for (int y = 0; y < kLeafH; ++y)
      for (int x = 0; x < kLeafW; ++x)
        for (int c = 0; c < 3; ++c) {
          const int s = Byte(*l.Image, x, y, c), m = Byte(*l.Mask, x, y, c);
          const int d = (kFill >> (8 * (2 - c))) & 0xFF;
          uint8_t v = preview ? Round((s * m * l.Alpha + d * (65025.0 - m * l.Alpha)) / 65025.0)
                              : static_cast<uint8_t>(s);
          if (tab == 1) v = static_cast<uint8_t>(m);
          // The channel is taken from the finished picture.
          if (tab >= 2 && c != 2 - (tab - 2)) v = 0;
          Byte(e, x, y, c) = v;
        }
    QVERIFY2(CountDifferences(out, e) == 0, qPrintable(FirstDifference(out, e)));
  }

  void TabColourFollowsTheActiveLayer() {
    const TColor a = PixelToColor(Layer(0).AverageColor);
    const TColor b = PixelToColor(Layer(1).AverageColor);
    QVERIFY(a != b);
    const TColor others[4] = {Tabs()->TabColor(1), Tabs()->TabColor(2), Tabs()->TabColor(3),
                              Tabs()->TabColor(4)};
    for (const auto& [index, want] : {std::pair{1, b}, std::pair{0, a}}) {
      f_->SetActiveLayer(index);
      QCOMPARE(Tabs()->TabColor(0), want);
      // Drawn so: a pixel inside the tab, away from its text.
      const QImage shot = Tabs()->grab().toImage();
      const QRect r = Tabs()->tabRect(0);
      const QColor seen = shot.pixelColor(r.left() + 1, r.bottom() - 1);
      QCOMPARE(RGBColor(static_cast<uint8_t>(seen.red()), static_cast<uint8_t>(seen.green()),
                        static_cast<uint8_t>(seen.blue())),
               want);
    }
    for (int i = 1; i <= 4; ++i) QCOMPARE(Tabs()->TabColor(i), others[i - 1]);
  }

  void PreviewButtonShowsThePage() {
    f_->SetCurrentPage(kPageAllLayers);
    int refreshed = 0;
    f_->SetOnInterfaceRefresh([&](TRasFrame*) { ++refreshed; });
    QVERIFY(!f_->PreviewMaskResult());
    f_->findChild<QToolButton*>(QStringLiteral("tbTransMask"))->click();
    QVERIFY(f_->PreviewMaskResult());
    QCOMPARE(f_->CurrentPage(), kPageActiveLayer);
    QCOMPARE(refreshed, 1);
    // The click rendered the page (the page change refitted the view to
    // its box): a fresh render gives the same picture.
    const Bitmap shown = box_->RenderBitmap();
    box_->Render();
    QCOMPARE(CountDifferences(shown, box_->RenderBitmap()), 0L);
    IdentityView();
    QCOMPARE(CountDifferences(box_->RenderBitmap(), ExpectedLeaf(0, true)), 0L);
    QVERIFY(f_->Actions().Get("acTransMask")->isChecked());
    f_->Actions().Trigger("acTransMask");
    QVERIFY(!f_->PreviewMaskResult());
    QCOMPARE(CountDifferences(box_->RenderBitmap(), ExpectedLeaf(0, false)), 0L);
  }

  // New Mask presses the button and shows the new black mask's effect.
  void NewMaskPressesPreview() {
    f_->SetActiveLayer(1);
    f_->SetCurrentPage(kPageAllLayers);
    dlg_.Choices.push_back(0);
    QVERIFY(f_->Actions().Trigger("acNewMask"));
    QVERIFY(f_->PreviewMaskResult());
    QCOMPARE(f_->CurrentPage(), kPageActiveLayer);
    QCOMPARE(Tabs()->currentIndex(), 1);
  }

  void ToolModesShowTheLayerPage_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("page");
    QTest::newRow("free") << int(tmFree) << kPageAllLayers;
    QTest::newRow("move") << int(tmMove) << kPageAllLayers;
    QTest::newRow("canvas size") << int(tmCanvasSize) << kPageAllLayers;
    QTest::newRow("crop") << int(tmCrop) << kPageActiveLayer;
    QTest::newRow("rotate") << int(tmRotate) << kPageActiveLayer;
    QTest::newRow("transparent colour") << int(tmTransparent) << kPageActiveLayer;
    QTest::newRow("blur") << int(tmBlur) << kPageActiveLayer;
    QTest::newRow("text") << int(tmText) << kPageActiveLayer;
  }
  void ToolModesShowTheLayerPage() {
    QFETCH(int, mode);
    QFETCH(int, page);
    f_->SetCurrentPage(kPageAllLayers);
    f_->Tools().SetToolMode(mode);
    QCOMPARE(f_->CurrentPage(), page);
  }

  // A stroke on pbRas1 changes the tab's target and nothing else; Undo puts
  // it back. The channel tabs are views of the full-colour image.
  void PaintingChangesTheTabsTarget_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("onMask");
    QTest::newRow("mask") << 1 << true;
    QTest::newRow("image") << 0 << false;
    QTest::newRow("red") << 2 << false;
  }
  void PaintingChangesTheTabsTarget() {
    QFETCH(int, tab);
    QFETCH(bool, onMask);
    Mode(tmSpray);
    Tabs()->setCurrentIndex(tab);
    IdentityView();
    QCOMPARE(f_->PaintOnMask(), onMask);
    f_->ToolSettings().ForeColor = clWhite;
    f_->Tools().Settings().Brush.MonoColor = true;
    f_->Tools().Settings().Brush.Build(16, 255, clWhite);
    const Bitmap image = *Layer(0).Image, mask = *Layer(0).Mask;
    Stroke(V(40, 40), V(80, 44), Qt::ShiftModifier);
    const Bitmap& changed = onMask ? *Layer(0).Mask : *Layer(0).Image;
    const Bitmap& kept = onMask ? *Layer(0).Image : *Layer(0).Mask;
    QVERIFY(CountDifferences(onMask ? mask : image, changed) > 0);
    QCOMPARE(CountDifferences(onMask ? image : mask, kept), 0L);
    // White paint lifts every channel of the image, not only the one shown.
    if (!onMask) {
      const PixelBGR before = PixelAt(image, 30, 22), after = PixelAt(*Layer(0).Image, 30, 22);
      QVERIFY(after.B > before.B && after.G > before.G && after.R > before.R);
    }
    QVERIFY(f_->Actions().Trigger("acUndo"));
    QCOMPARE(CountDifferences(image, *Layer(0).Image), 0L);
    QCOMPARE(CountDifferences(mask, *Layer(0).Mask), 0L);
  }

  void CorrectionFollowsTheTab() {
    Tabs()->setCurrentIndex(1);
    const Bitmap image = *Layer(0).Image, mask = *Layer(0).Mask;
    f_->Actions().Trigger("acBriContrSatur");
    QCOMPARE(f_->CurrentPage(), kPageActiveLayer);
    TSettingsPanel* panel = f_->SettingsPanel();
    panel->Track(1)->setValue(60);
    panel->ApplySettings();
    QVERIFY(CountDifferences(mask, *Layer(0).Mask) > 0);
    QCOMPARE(CountDifferences(image, *Layer(0).Image), 0L);
  }

  // Shift strokes take the foreground colour, Ctrl strokes the background
  // colour: a mono brush is recoloured before it stamps.
  void StrokeColourFollowsTheModifier() {
    Mode(tmBrightness);
    IdentityView();
    f_->ToolSettings().ForeColor = 0x00C0FF;
    f_->ToolSettings().BackColor = 0x402000;
    TBrushSettings& brush = f_->Tools().Settings().Brush;
    brush.MonoColor = true;
    brush.Build(16, 100, f_->ToolSettings().ForeColor);
    Stroke(V(40, 40), V(60, 40), Qt::ControlModifier);
    QCOMPARE(PixelAt(*brush.Brush().Image, 0, 0), ColorToPixel(f_->ToolSettings().BackColor));
    Stroke(V(40, 50), V(60, 50), Qt::ShiftModifier);
    QCOMPARE(PixelAt(*brush.Brush().Image, 0, 0), ColorToPixel(f_->ToolSettings().ForeColor));
  }

  // The brush circle follows every paint mode on pbRas1; on the main canvas
  // Blur and Eraser have none.
  void BrushCircleForEveryPaintMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("layerPage");
    QTest::addColumn<bool>("circle");
    QTest::newRow("spray, layer page") << int(tmSpray) << true << true;
    QTest::newRow("blur, layer page") << int(tmBlur) << true << true;
    QTest::newRow("eraser, layer page") << int(tmEraser) << true << true;
    QTest::newRow("blur, main canvas") << int(tmBlur) << false << false;
    QTest::newRow("spray, main canvas") << int(tmSpray) << false << true;
  }
  void BrushCircleForEveryPaintMode() {
    QFETCH(int, mode);
    QFETCH(bool, layerPage);
    QFETCH(bool, circle);
    Mode(mode);
    if (!layerPage) f_->SetCurrentPage(kPageAllLayers);
    IdentityView();
    QWidget* box = layerPage ? box_ : f_->MainBox();
    QTest::mousePress(box, Qt::LeftButton, Qt::ShiftModifier, V(50, 40));
    QCOMPARE(f_->Tools().OutlineShown(), circle);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::ShiftModifier, V(50, 40));
  }

  // On pbRas1 every paint mode needs the layer under the pointer at button
  // down (on the main canvas a Blur click beside the layer still blurs its
  // edge), and a Shift + right click picks no layer.
  void OutsideTheLayerNothingHappens() {
    Mode(tmBlur);
    IdentityView();
    f_->Tools().Settings().Brush.Build(40, 255, clWhite);
    const Bitmap image = *Layer(0).Image;
    QTest::mouseClick(box_, Qt::LeftButton, Qt::ShiftModifier, V(kLeafX + kLeafW + 4, 40));
    QCOMPARE(CountDifferences(image, *Layer(0).Image), 0L);
    f_->SetCurrentPage(kPageAllLayers);
    IdentityView();
    QTest::mouseClick(f_->MainBox(), Qt::LeftButton, Qt::ShiftModifier, V(kLeafX + kLeafW + 4, 40));
    QVERIFY(CountDifferences(image, *Layer(0).Image) > 0);
    f_->SetCurrentPage(kPageActiveLayer);
    QTest::mouseClick(box_, Qt::RightButton, Qt::ShiftModifier, V(kBareX + 5, kBareY + 5));
    QCOMPARE(f_->ActiveLayerIndex(), 0);
  }
};

QTEST_MAIN(ActiveLayerViewTest)
#include "active_layer_view_test.moc"
