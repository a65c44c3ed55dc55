// The views follow the document: the chosen brush is the one painted with,
// a project opened after another takes its own canvas, the layer label, the
// status bar, the settings panel and the navigator's checks show the active
// layer, a tool change leaves a hidden right panel hidden, and a press on
// the canvas, or the pointer over it, gives it the keys and the wheel back.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include "app/context/editor_actions.h"
#include "app/frame/frame_brushes.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/settings_panel.h"
#include "app/widgets/thumb_list_frame.h"
#include "app_test_support.h"
#include "engine/raster.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"

using namespace tv;
using namespace tv::app;
using tv::testing::PixelAt;

namespace {

std::unique_ptr<TRasImage> Solid(const std::string& name, int w, int h, TColor c) {
  auto layer = testing::MakeLayer(name, w, h, 0, 0, c, 255);
  FillBitmapColor(*layer->Image, c);
  return layer;
}

bool SameView(const TViewRec& a, const TViewRec& b) {
  return a.WindowRect == b.WindowRect && a.VisibleRect == b.VisibleRect && a.CenterX == b.CenterX &&
         a.CenterY == b.CenterY && a.Scale == b.Scale;
}

}  // namespace

class DocumentViewsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  testing::ScriptedDialogs dialogs_;

  QString Path(const char* name) const { return dir_.filePath(name); }
  QString LayerLabel() const {
    return f_->LayersPanel()->findChild<QLabel*>(QStringLiteral("stRasName"))->text();
  }
  // The colour in the middle of the settings panel's preview.
  PixelBGR PreviewCentre() const {
    const QImage img = f_->SettingsPanel()
                           ->findChild<QLabel*>(QStringLiteral("pbBrush"))
                           ->pixmap()
                           .toImage()
                           .convertToFormat(QImage::Format_RGB888);
    const QRgb c = img.pixel(img.width() / 2, img.height() / 2);
    return PixelBGR{static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                    static_cast<uint8_t>(qRed(c))};
  }
  // Two solid layers, red then green, in place of the sample.
  void RedAndGreen() {
    f_->Doc().Clear();
    f_->Doc().AddLayer(Solid("red", 60, 40, 0x0000FF));
    f_->Doc().AddLayer(Solid("green", 60, 40, 0x00FF00));
  }

 private slots:
  void initTestCase() {
    sample_ = testing::WriteSampleProject(dir_);
    // A project of another size than the sample's 500 x 400.
    TRasImageList big;
    big.push_back(testing::MakeLayer("big", 900, 700, 0, 0, 0x336699, 255));
    TRasImageManager m;
    QVERIFY(m.SaveRis(Path("big.ris").toStdString(), big, 0));
  }
  void init() {
    dialogs_ = {};
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    f_->Brushes().Folder = dir_.filePath("brushes/").toStdString();
    FrameStartup s;
    s.SamplePath = sample_;
    StartFrame(*f_, s);
    f_->SetDialogs(&dialogs_);
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() {
    QVERIFY2(dialogs_.Unexpected.isEmpty(), qPrintable(dialogs_.Unexpected.join("; ")));
    form_.reset();
    f_ = nullptr;
  }

  // Each way of choosing a brush changes what the paint tools stamp.
  void ChosenBrushIsPaintedWith_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Brushes menu") << "menu";
    QTest::newRow("Make Active Image as Brush") << "layer";
  }
  void ChosenBrushIsPaintedWith() {
    QFETCH(QString, how);
    f_->BrushList().push_back(Solid("Blue", 30, 30, 0xFF0000));
    f_->Brushes().RebuildBrushMenu();
    RedAndGreen();
    f_->SetActiveLayer(0);
    PixelBGR expected;
    if (how == "menu") {
      QAction* item = nullptr;
      for (QAction* a : f_->Brushes().BrushesMenu()->actions())
        if (a->text() == "Blue") item = a;
      QVERIFY(item);
      item->trigger();
      QCOMPARE(f_->Tools().Settings().Brush.Source().Name, std::string("Blue"));
      expected = {0xFF, 0, 0};
    } else {
      dialogs_.Confirms.push_back(true);
      QVERIFY(f_->Actions().Trigger("acMakeBrush"));
      QCOMPARE(f_->Tools().Settings().Brush.Source().Name, std::string("red_2"));
      expected = {0, 0, 0xFF};
    }
    // The stamp the tools paint with is built from it.
    QVERIFY(f_->Actions().Trigger("acSprayPaint"));
    f_->SettingsPanel()->SetMonoColor(false);
    const TRasImage& stamp = f_->Tools().Settings().Brush.Brush();
    QVERIFY(stamp.Image && stamp.Image->HasPixels());
    QCOMPARE(PixelAt(*stamp.Image, stamp.Image->Width() / 2, stamp.Image->Height() / 2), expected);
  }

  // Open Project after releasing a project of another size, or a picture
  // imported after Close All: the canvas is the new project's, so Home and
  // Export take all of it.
  void NewProjectTakesItsOwnCanvas_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("Open Project, release") << "open" << 900 << 700;
    QTest::newRow("Open Image File, release") << "openImage" << 900 << 700;
    QTest::newRow("Close All, Import") << "import" << 640 << 480;
  }
  void NewProjectTakesItsOwnCanvas() {
    QFETCH(QString, how);
    QFETCH(int, width);
    QFETCH(int, height);
    QCOMPARE(f_->WorkCanvas(), (TWorkCanvas{500, 400}));
    if (how == "open") {
      dialogs_.OpenFiles.push_back({Path("big.ris")});
      dialogs_.Threes.push_back(0);  // Replace the (unchanged) sample
      QVERIFY(f_->Actions().Trigger("acOpenProject"));
    } else if (how == "openImage") {
      dialogs_.OpenFiles.push_back({Path("big.ris")});
      dialogs_.Threes.push_back(0);  // Replace
      QVERIFY(f_->Actions().Trigger("acOpenImageFile"));
    } else {
      QVERIFY(f_->Actions().Trigger("acCloseAll"));  // unchanged: nothing asked
      QVERIFY(f_->Layers().empty());
      Bitmap b(width, height);
      testing::FillGradient(b, 0x445566);
      QVERIFY(SaveRaster(Path("big.bmp").toStdString(), b));
      dialogs_.OpenFiles.push_back({Path("big.bmp")});
      QVERIFY(f_->Actions().Trigger("acImportRaster"));
    }
    QCOMPARE(f_->Layers().size(), size_t(1));
    QCOMPARE(f_->WorkCanvas(), (TWorkCanvas{width, height}));
    // Home shows the whole canvas with its margin.
    f_->HomeCanvas();
    const int m = HomeMargin(width, height);
    QCOMPARE(f_->MainView().WindowRect, (TRect{-m, -m, width + m, height + m}));
  }

  // The label over the layers, status panel 3, the settings panel's picture
  // and the navigator's Alpha check follow the document.
  void ViewsShowTheActiveLayer() {
    // The label and the status name the selected layer.
    f_->SetActiveLayer(2);
    QCOMPARE(LayerLabel(), QString("2) bottom"));
    QVERIFY2(f_->StatusText(3).startsWith("L2:"), qPrintable(f_->StatusText(3)));
    // Close All: nothing is named any more.
    QVERIFY(f_->Actions().Trigger("acCloseAll"));
    QVERIFY(!LayerLabel().contains(")"));
    QCOMPARE(f_->StatusText(3), QString());
    // Open: the new project's first layer, not the old one's name.
    dialogs_.OpenFiles.push_back({Path("big.ris")});
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(LayerLabel(), QString("0) big"));
    QVERIFY(f_->StatusText(3).startsWith("L0:"));

    // The corrections' preview shows the active layer, whichever it is.
    RedAndGreen();
    f_->SetActiveLayer(0);
    QVERIFY(f_->Actions().Trigger("acBriContrSatur"));
    QCOMPARE(f_->SettingsPanel()->SettingKind(), kSettingsCorrection);
    QCOMPARE(PreviewCentre(), (PixelBGR{0, 0, 0xFF}));
    f_->SetActiveLayer(1);
    QCOMPARE(PreviewCentre(), (PixelBGR{0, 0xFF, 0}));
    QCOMPARE(LayerLabel(), QString("1) green"));

    // The opacity slider turns the navigator's Alpha on: its check says so.
    QAction* navAlpha = f_->Actions().Get("acNavAlpha");
    if (navAlpha->isChecked()) navAlpha->trigger();
    QVERIFY(!navAlpha->isChecked());
    f_->tkbarAlphaChange(100);
    QCOMPARE(int(f_->ActiveLayer()->Alpha), 100);
    QVERIFY(navAlpha->isChecked());
    QVERIFY(f_->Doc().Modified());
  }

  // A tool change (Esc chooses Free Mode) leaves a hidden right panel hidden,
  // in full view too.
  void ToolChangeKeepsTheRightPanelHidden_data() {
    QTest::addColumn<bool>("fullView");
    QTest::newRow("panel hidden") << false;
    QTest::newRow("full view") << true;
  }
  void ToolChangeKeepsTheRightPanelHidden() {
    QFETCH(bool, fullView);
    if (fullView)
      f_->SetFullView(true);
    else
      f_->SetRightPanelVisible(false);
    QVERIFY(!f_->RightPanelVisible());
    for (const char* id : {"acSprayPaint", "acBriContrSatur", "acFreeMode", "acCrop"}) {
      QVERIFY(f_->Actions().Trigger(id));
      QVERIFY2(!f_->RightPanelVisible(), id);
    }
    QTest::keyClick(f_, Qt::Key_Escape);
    QVERIFY(!f_->RightPanelVisible());
    // Shown again, it shows the settings of the tool chosen meanwhile.
    QVERIFY(f_->Actions().Trigger("acSprayPaint"));
    if (fullView)
      f_->SetFullView(false);
    else
      f_->SetRightPanelVisible(true);
    QVERIFY(f_->RightPanelVisible());
    QCOMPARE(f_->SettingsPanel()->SettingKind(), kSettingsBrush);
  }

  // After a click in the layers panel the panel keeps the arrow and page
  // keys and the wheel. The canvas takes them back as soon as the user turns
  // to it: a press on it, or only the pointer moving over it (a wheel turn
  // over the picture needs no click first). The keys and the wheel go in as
  // events, the way the user's do, and must reach the view.
  void ClickOnTheCanvasTakesTheKeysBack_data() {
    QTest::addColumn<bool>("press");
    QTest::newRow("press on the canvas") << true;
    QTest::newRow("pointer over the canvas") << false;
  }
  void ClickOnTheCanvasTakesTheKeysBack() {
    QFETCH(bool, press);
    QWidget* canvas = f_->MainBox();
    const QPoint at(canvas->width() / 3, canvas->height() / 3);
    const auto wheel = [&] {
      // wheel up zooms in
      QWheelEvent e(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(canvas, &e);
    };
    // The pointer starts away from the canvas (over the layers panel).
    QWidget* thumbs = f_->LayersPanel()->pbRas;
    QTest::mouseMove(thumbs, QPoint(20, 20));
    QTest::mouseClick(thumbs, Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    QVERIFY(f_->LayersPanel()->isAncestorOf(QApplication::focusWidget()));
    TViewRec before = f_->MainView();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    wheel();
    QVERIFY(SameView(f_->MainView(), before));

    if (press)
      QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    else
      QTest::mouseMove(canvas, at);
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f_));
    before = f_->MainView();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QVERIFY(f_->MainView().Scale < before.Scale);  // zoomed in
    before = f_->MainView();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QVERIFY(f_->MainView().CenterX < before.CenterX);
    before = f_->MainView();
    wheel();
    QVERIFY(f_->MainView().Scale < before.Scale);
  }
};

QTEST_MAIN(DocumentViewsTest)
#include "document_views_test.moc"
