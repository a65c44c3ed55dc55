// The frame's brush library: read at start-up and written at exit, the
// Brushes menu, and the commands that make brushes from the active layer
// or load and save a library file.
#include <QAction>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/context/editor_actions.h"
#include "app/dialogs/image_list_dialog.h"
#include "app/frame/frame_brushes.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/mnemonics.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/thumb_list_frame.h"
#include "app_test_support.h"
#include "model/codecs/raster_manager.h"
#include "model/document/brush_library.h"
#include "model/document/ras_image_manager.h"

using namespace tv;
using namespace tv::app;

namespace {

// A w x h layer of one colour with a mask whose left half is 255, right half 0.
std::unique_ptr<TRasImage> HalfMaskedLayer(const std::string& name, int w, int h, TColor c,
                                           uint8_t alpha) {
  // The layer sits at (3, 4). Its gradient is overwritten below, so only its size, place, name and
  // Alpha come from MakeLayer.
  auto layer = testing::MakeLayer(name, w, h, 3, 4, c, alpha);
  const PixelBGR p = ColorToPixel(c);
  layer->Mask = std::make_unique<Bitmap>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Every image pixel gets the one colour, so a brush's expected pixels are simple to trace.
      uint8_t* q = layer->Image->ScanLine(y) + 3 * x;
      q[0] = p.B, q[1] = p.G, q[2] = p.R;
      uint8_t* m = layer->Mask->ScanLine(y) + 3 * x;
      // For w = 8, columns 0 to 3 get 255 and columns 4 to 7 get 0. An odd w puts the middle
      // column in the 0 half.
      m[0] = m[1] = m[2] = x < w / 2 ? 255 : 0;
    }
  return layer;
}

// The content is the fixed FillGradient over 0x336699, so two calls with the same size give
// identical pixels.
Bitmap RandomBitmap(int w, int h) {
  Bitmap b(w, h);
  testing::FillGradient(b, 0x336699);
  return b;
}

// A failing QVERIFY returns only from this helper, so the calling test goes on and fails at its
// own later checks.
void WritePicture(const std::string& path, int w, int h, TColor base) {
  Bitmap b(w, h);
  testing::FillGradient(b, base);
  TRasManager raster;
  QVERIFY2(raster.SaveRasterFile(path, &b), path.c_str());
}

QStringList Names(const TRasImageList& list) {
  QStringList n;
  for (const auto& r : list) n << QString::fromStdString(r->Name);
  return n;
}

// The centre of item i's thumbnail in the browser's paint box.
QPoint ThumbCentre(TRasListBoxFrame* list, int i) {
  // The thumbnail's cell in the view is found from the list's layout. Its centre uses integer
  // halves, which is enough to hit the cell.
  const TRect cell = CellPixelRect(list->Layout().View, list->Thumbs()[static_cast<size_t>(i)]);
  return QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
}

QStringList MenuTexts(const QMenu* m) {
  QStringList t;
  for (const QAction* a : m->actions()) t << PlainCaption(a->text());
  return t;
}

}  // namespace

// Each test gets a new form and its own brush folder, so the library one test writes is never read
// by another.
class BrushCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string folder_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  testing::ScriptedDialogs dialogs_;

  // The browser's script; a dialog the script leaves open is closed after a
  // while, so a failed check inside it cannot hang the test.
  void Browse(std::function<void(TImageListDlg&)> script) {
    // The hook runs when the browser dialog appears. The script runs after a 5 s timer is armed to
    // end the dialog with 99. Because the timer's context is the dialog, it does nothing if the
    // dialog is gone first.
    f_->Brushes().OnBrowserShown = [script](TImageListDlg& dlg) {
      QTimer::singleShot(5000, &dlg, [&dlg] { dlg.done(99); });
      script(dlg);
    };
  }

  // The order matters. Dialogs are reset and attached, and the folder set, before StartFrame, so
  // any start-up question goes to the script and the library is read from this test's folder.
  void Start() {
    dialogs_ = testing::ScriptedDialogs();
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    f_->SetDialogs(&dialogs_);
    f_->Brushes().Folder = folder_;
    StartFrame(*f_, FrameStartup{});
  }

 private slots:
  void init() {
    static int n = 0;
    // The counter makes "brushes0/", "brushes1/" and so on inside one temporary dir. The trailing
    // slash is needed because file names are appended directly to folder_ later.
    folder_ = dir_.filePath(QString("brushes%1/").arg(n++)).toStdString();
    Start();
  }
  void cleanup() {
    // Dialog calls that found no queued answer fail the test here, after its body has run.
    QVERIFY2(dialogs_.Unexpected.isEmpty(), qPrintable(dialogs_.Unexpected.join("; ")));
    form_.reset();
    f_ = nullptr;
  }

  void StartsWithTheBuiltInBrushAndTheLibrarySurvivesARestart() {
    // A new, empty folder leaves only the built-in brush, selected and 64 wide.
    QCOMPARE(f_->BrushList().size(), size_t(1));
    QCOMPARE(QString::fromStdString(f_->BrushList()[0]->Name), QString(kBuiltInBrushName));
    QCOMPARE(f_->Brushes().SelectedBrush(), 0);
    QCOMPARE(f_->Brushes().BrushSource().Width, 64);
    QCOMPARE(MenuTexts(f_->Brushes().BrushesMenu()), QStringList{kBuiltInBrushName});

    auto layer = HalfMaskedLayer("leaf", 6, 4, RGBColor(200, 100, 50), 255);
    f_->Layers().push_back(std::move(layer));
    f_->LayersChanged();
    f_->SetActiveLayer(0);
    f_->Actions().RefreshStates();
    // The new brush is renamed before ShutdownFrame, so the library written at exit stores
    // "Circle01". Start then builds a new form that reads it back.
    QVERIFY(f_->Actions().Trigger("acAddToBrushes"));
    f_->BrushList()[1]->Name = "Circle01";
    ShutdownFrame(*f_);
    form_.reset();

    Start();
    QCOMPARE(f_->BrushList().size(), size_t(2));
    QCOMPARE(f_->Brushes().SelectedBrush(), 1);  // "Circle01" is preferred
    QCOMPARE(MenuTexts(f_->Brushes().BrushesMenu()), (QStringList{kBuiltInBrushName, "Circle01"}));
    // A menu item selects its brush for painting.
    f_->Tools().SetModeOnly(kFreeMode);
    // From free mode, picking a menu item both selects the brush and switches to image brush mode.
    f_->Brushes().BrushesMenu()->actions()[0]->trigger();
    QCOMPARE(f_->Brushes().SelectedBrush(), 0);
    QCOMPARE(f_->ToolMode(), kImageBrushMode);
  }

  void AddActiveImageRendersTheLayerOnBlackWithAlphaAndMask() {
    // With no layer in the frame, the command stays disabled.
    QVERIFY(!f_->Actions().Get("acAddToBrushes")->isEnabled());  // no layer
    f_->Layers().push_back(HalfMaskedLayer("leaf", 8, 3, RGBColor(200, 100, 50), 128));
    f_->LayersChanged();
    f_->SetActiveLayer(0);
    f_->Actions().RefreshStates();
    QVERIFY(f_->Actions().Get("acAddToBrushes")->isEnabled());
    QVERIFY(f_->Actions().Trigger("acAddToBrushes"));
    QCOMPARE(f_->BrushList().size(), size_t(2));
    const TRasImage& b = *f_->BrushList()[1];
    QCOMPARE(QString::fromStdString(b.Name), QString("NewBrush_1"));
    QCOMPARE(b.Image->Width(), 8);
    // Round(v * 128 / 255) where the mask is 255, black where it is 0.
    QCOMPARE(testing::PixelAt(*b.Image, 0, 0), (PixelBGR{25, 50, 100}));
    QCOMPARE(testing::PixelAt(*b.Image, 7, 2), (PixelBGR{0, 0, 0}));
    QCOMPARE(testing::PixelAt(*b.Mask, 0, 0), (PixelBGR{255, 255, 255}));
    QCOMPARE(MenuTexts(f_->Brushes().BrushesMenu()).size(), 2);

    // Make Active Image as Brush asks first and leaves the library alone.
    f_->Tools().SetModeOnly(kFreeMode);
    // One answer is queued per trigger. A No leaves the mode alone, and a Yes switches to image
    // brush mode with the source named "leaf_2". The library stays at two brushes.
    dialogs_.Confirms = {false};
    QVERIFY(f_->Actions().Trigger("acMakeBrush"));
    QCOMPARE(f_->ToolMode(), kFreeMode);
    dialogs_.Confirms = {true};
    QVERIFY(f_->Actions().Trigger("acMakeBrush"));
    QCOMPARE(f_->ToolMode(), kImageBrushMode);
    QCOMPARE(QString::fromStdString(f_->Brushes().BrushSource().Name), QString("leaf_2"));
    QCOMPARE(testing::PixelAt(*f_->Brushes().BrushSource().Image, 1, 1), (PixelBGR{25, 50, 100}));
    QCOMPARE(f_->BrushList().size(), size_t(2));
  }

  // A layer's own menu calls these with the layer's index: the layer
  // becomes active and the command runs on it; the brush made is the one
  // painted with.
  void LayerIndexBrushCommandsActOnThatLayer() {
    f_->Layers().push_back(HalfMaskedLayer("top", 6, 4, RGBColor(10, 20, 30), 255));
    f_->Layers().push_back(HalfMaskedLayer("leaf", 8, 3, RGBColor(200, 100, 50), 255));
    f_->LayersChanged();
    f_->SetActiveLayer(0);
    // Only indexes 0 and 1 exist, so 2 and -1 are refused with false.
    QVERIFY(!f_->Brushes().AddLayerToBrushes(2));
    QVERIFY(!f_->Brushes().MakeLayerBrush(-1));
    QVERIFY(f_->Brushes().AddLayerToBrushes(1));
    QCOMPARE(f_->ActiveLayerIndex(), 1);
    QCOMPARE(f_->BrushList().size(), size_t(2));
    QCOMPARE(f_->BrushList()[1]->Image->Width(), 8);
    f_->SetActiveLayer(0);
    dialogs_.Confirms = {false};
    // A refused confirmation returns false.
    QVERIFY(!f_->Brushes().MakeLayerBrush(1));
    dialogs_.Confirms = {true};
    QVERIFY(f_->Brushes().MakeLayerBrush(1));
    QCOMPARE(f_->ActiveLayerIndex(), 1);
    QCOMPARE(QString::fromStdString(f_->Brushes().BrushSource().Name), QString("leaf_2"));
    QCOMPARE(f_->ToolMode(), kImageBrushMode);
    QCOMPARE(f_->ToolSettings().Brush.Source().Image->Width(), 8);
    QCOMPARE(f_->BrushList().size(), size_t(2));
  }

  void SaveAndLoadBrushesThroughTheirDialogs() {
    Bitmap wide(600, 200);
    testing::FillGradient(wide, 0x102030);
    QVERIFY(AddBrush(f_->Manager(), f_->BrushList(), &wide, "/x/wide.bmp"));
    f_->Actions().RefreshStates();
    dialogs_.SaveFiles = {dir_.filePath("mine.txt")};
    QVERIFY(f_->Actions().Trigger("acSaveBrushes"));
    // The chosen ".txt" name is saved as "mine.ris".
    QVERIFY(QFileInfo::exists(dir_.filePath("mine.ris")));  // the extension is forced

    // The list is freed and emptied, so after loading it holds exactly what the file gave.
    f_->Manager().FreeImageList(f_->BrushList());
    f_->BrushList().clear();
    dialogs_.OpenFiles = {{dir_.filePath("mine.ris")}};
    QVERIFY(f_->Actions().Trigger("acLoadBrushes"));
    QCOMPARE(f_->BrushList().size(), size_t(2));
    QCOMPARE(QString::fromStdString(f_->BrushList()[1]->Name), QString("wide"));
    // The 600 x 200 picture comes back 300 wide. The check pins that stored size.
    QCOMPARE(f_->BrushList()[1]->Image->Width(), 300);
    QCOMPARE(MenuTexts(f_->Brushes().BrushesMenu()).size(), 2);
    // The folder of the opened file is kept with a trailing slash.
    QCOMPARE(f_->Files().LastOpenRoot, dir_.path().toStdString() + "/");
    QVERIFY(!f_->Locked());

    // Cancel changes nothing.
    dialogs_.OpenFiles = {{}};
    QVERIFY(f_->Actions().Trigger("acLoadBrushes"));
    QCOMPARE(f_->BrushList().size(), size_t(2));
  }

  void TheLibraryIsReadAgainWhenItsFileChanges() {
    // The short delay keeps the QTRY waits brief.
    f_->Brushes().SetReloadDelayMs(20);
    const Bitmap extra = RandomBitmap(5, 5);
    // Another program writes a library into the brush folder.
    TRasImageList other;
    QVERIFY(AddBrush(f_->Manager(), other, &extra, "/x/Star.bmp"));
    QVERIFY(AddBrush(f_->Manager(), other, &extra, "/x/Circle01.bmp"));
    QVERIFY(SaveBrushLibrary(f_->Manager(), folder_, other));
    // QTRY polls until the reload is done. The list becomes exactly the file's two brushes, and
    // the built-in one is gone.
    QTRY_COMPARE(f_->BrushList().size(), size_t(2));
    QCOMPARE(f_->Brushes().SelectedBrush(), 1);
    QCOMPARE(MenuTexts(f_->Brushes().BrushesMenu()), (QStringList{"Star", "Circle01"}));

    // A picture dropped into the folder does not throw away a brush added since.
    QVERIFY(AddBrush(f_->Manager(), f_->BrushList(), &extra, "/x/Mine.bmp"));
    QFile picture(QString::fromStdString(folder_) + "dropped.bmp");
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("BM");
    picture.close();
    QTest::qWait(200);
    QCOMPARE(f_->BrushList().size(), size_t(3));

    // The file deleted: its brushes go, the one made during the run stays.
    QVERIFY(QFile::remove(QString::fromStdString(folder_) + "Brushes.ris"));
    // Only the brush added during the run remains once the library file is gone.
    QTRY_COMPARE(f_->BrushList().size(), size_t(1));
    QCOMPARE(QString::fromStdString(f_->BrushList()[0]->Name), QString("Mine"));
    QCOMPARE(f_->Brushes().SelectedBrush(), 0);  // its brush gone, the first is chosen
    f_->Manager().FreeImageList(other);
  }

  void APictureDroppedIntoTheFolderIsReadOnceThroughOneWatch() {
    // One watch of the brush folder in the whole window.
    const QString folder = QDir::cleanPath(QString::fromStdString(folder_));
    // Paths are compared through cleanPath because folder_ ends in a slash and a watcher may list
    // the folder without it.
    int watching = 0;
    for (const QFileSystemWatcher* w : form_->findChildren<QFileSystemWatcher*>())
      for (const QString& d : w->directories()) watching += QDir::cleanPath(d) == folder ? 1 : 0;
    QCOMPARE(watching, 1);

    f_->Brushes().SetReloadDelayMs(100);
    QSignalSpy read(&f_->Brushes(), &TBrushCommands::FolderRead);
    WritePicture(folder_ + "Leaf.bmp", 12, 8, 0x30a050);
    // One read must come, and no second one in the 400 ms after, well past the 100 ms delay.
    QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 5000);
    QTest::qWait(400);
    QCOMPARE(read.count(), 1);
    // It shows in the menu; the built-in brush that stood in steps aside.
    QCOMPARE(MenuTexts(f_->Brushes().BrushesMenu()), QStringList{"Leaf"});
    QCOMPARE(f_->Brushes().SelectedBrush(), 0);
    QCOMPARE(f_->Brushes().BrushSource().Width, 12);

    // At exit the picture stays out of the library file; a brush of the
    // run's own goes in.
    const Bitmap own = RandomBitmap(5, 5);
    // Only "Mine" is expected in the saved file, not the picture read from the folder.
    QVERIFY(AddBrushWithMask(f_->Manager(), f_->BrushList(), &own, nullptr, "Mine"));
    QVERIFY(f_->Brushes().Save());
    TRasImageList stored;
    QVERIFY(f_->Manager().LoadRis(folder_ + "Brushes.ris", stored));
    QCOMPARE(Names(stored), QStringList{"Mine"});
    f_->Manager().FreeImageList(stored);
  }

  void TheBrowserPicksAddsAndDeletesBrushes() {
    const Bitmap second = RandomBitmap(20, 10);
    QVERIFY(AddBrush(f_->Manager(), f_->BrushList(), &second, "/x/Second.bmp"));
    f_->Brushes().RebuildBrushMenu();
    f_->Layers().push_back(testing::MakeLayer("paper", 50, 40, 0, 0, RGBColor(250, 250, 250)));
    f_->LayersChanged();
    f_->SetActiveLayer(0);
    const QString tall = dir_.filePath("tall.bmp");
    // It is stored as 300 x 750 (checked below), 0.75 of 400 x 1000, so the aspect is kept.
    WritePicture(tall.toStdString(), 400, 1000, 0x506070);

    // Apply paints with the selected brush.
    Browse([](TImageListDlg& dlg) {
      QCOMPARE(dlg.windowTitle(), QString("Brush List"));
      // A failing check here returns from the script only. The 5 s timer then closes the dialog.
      QVERIFY(!dlg.TRasListBoxFrame1->ShowMask());
      QCOMPARE(dlg.size(), QSize(320, 600));
      dlg.TRasListBoxFrame1->SelectItem(1);
      dlg.btnOK->click();
    });
    QVERIFY(f_->Actions().Trigger("acBrushBrowser"));
    QCOMPARE(f_->Brushes().SelectedBrush(), 1);
    QCOMPARE(f_->ToolMode(), kImageBrushMode);
    QCOMPARE(QString::fromStdString(f_->Brushes().BrushSource().Name), QString("Second"));
    QVERIFY(!f_->Locked());
    QVERIFY(!f_->Tools().InDialog);

    // Add a picture, delete the first brush, double-click the new one.
    f_->Tools().SetToolMode(kFreeMode);
    dialogs_.OpenFiles = {{tall}};
    dialogs_.Confirms = {true};
    Browse([](TImageListDlg& dlg) {
      QVERIFY(dlg.isVisible());
      dlg.btnAdd->click();
      dlg.TRasListBoxFrame1->SelectItem(0);
      dlg.btnDelete->click();
      TRasListBoxFrame* list = dlg.TRasListBoxFrame1;
      list->Rerender();
      // After item 0 is deleted the list is Second, tall, so item 1 is the added picture.
      const QPoint tall = ThumbCentre(list, 1);
      QTest::mouseClick(list->pbRas, Qt::LeftButton, {}, tall);
      QTest::mouseDClick(list->pbRas, Qt::LeftButton, {}, tall);
    });
    QVERIFY(f_->Actions().Trigger("acBrushBrowser"));
    QCOMPARE(Names(f_->BrushList()), (QStringList{"Second", "tall"}));
    QCOMPARE(f_->BrushList()[1]->Image->Width(), 300);
    QCOMPARE(f_->BrushList()[1]->Image->Height(), 750);
    QCOMPARE(MenuTexts(f_->Brushes().BrushesMenu()), (QStringList{"Second", "tall"}));
    QCOMPARE(f_->Brushes().SelectedBrush(), 1);
    QCOMPARE(f_->ToolMode(), kImageBrushMode);
    // Deleting asked exactly one question, naming the built-in brush.
    QCOMPARE(dialogs_.Questions, QStringList{QString("Delete [ %1 ]?").arg(kBuiltInBrushName)});
    // The library written at exit holds what the browser left.
    QVERIFY(f_->Brushes().Save());
    TRasImageList stored;
    QVERIFY(f_->Manager().LoadRis(folder_ + "Brushes.ris", stored));
    QCOMPARE(Names(stored), (QStringList{"Second", "tall"}));
    f_->Manager().FreeImageList(stored);
  }

  void LeavingTheBrowserWithoutAPickChangesNothing() {
    const Bitmap second = RandomBitmap(20, 10);
    QVERIFY(AddBrush(f_->Manager(), f_->BrushList(), &second, "/x/Second.bmp"));
    f_->Brushes().RebuildBrushMenu();
    // Pointers, not names, are kept, so the checks prove the very same objects survive.
    const std::vector<const TRasImage*> before = {f_->BrushList()[0].get(),
                                                  f_->BrushList()[1].get()};
    enum Way { kExit, kEscape, kEmptySpace };
    for (Way way : {kExit, kEscape, kEmptySpace}) {
      f_->Tools().SetModeOnly(kFreeMode);
      Browse([way](TImageListDlg& dlg) {
        TRasListBoxFrame* list = dlg.TRasListBoxFrame1;
        list->SelectItem(1);  // looked at, not picked
        if (way == kExit) dlg.btnCancel->click();
        if (way == kEscape) QTest::keyClick(&dlg, Qt::Key_Escape);
        if (way == kEmptySpace)
          QTest::mouseClick(list->pbRas, Qt::LeftButton, {},
                            QPoint(list->pbRas->width() - 3, list->pbRas->height() - 3));
        // A dialog still open here is ended with 99, and the unchanged-state checks below then
        // decide.
        if (dlg.isVisible()) dlg.done(99);  // not closed: fails below
      });
      QVERIFY(f_->Actions().Trigger("acBrushBrowser"));
      QCOMPARE(f_->BrushList().size(), size_t(2));
      QCOMPARE(f_->BrushList()[0].get(), before[0]);
      QCOMPARE(f_->BrushList()[1].get(), before[1]);
      QCOMPARE(f_->Brushes().SelectedBrush(), 0);
      QCOMPARE(QString::fromStdString(f_->Brushes().BrushSource().Name),
               QString(kBuiltInBrushName));
      QCOMPARE(f_->ToolMode(), kFreeMode);
      QVERIFY(!f_->Locked());
    }
  }

  void AFolderChangeWaitsWhileTheBrowserIsOpen() {
    f_->Brushes().SetReloadDelayMs(20);
    QSignalSpy read(&f_->Brushes(), &TBrushCommands::FolderRead);
    size_t shown = 0;
    Browse([&](TImageListDlg& dlg) {
      WritePicture(folder_ + "Leaf.bmp", 12, 8, 0x30a050);
      // The list is sampled after the wait: the change must not be applied while the browser is
      // open.
      QTest::qWait(300);  // the watch has fired by now
      shown = f_->BrushList().size();
      dlg.btnCancel->click();
    });
    QVERIFY(f_->Actions().Trigger("acBrushBrowser"));
    QCOMPARE(shown, size_t(1));
    // The folder is read exactly once, after the dialog closed, and the picture replaces the
    // built-in brush.
    QCOMPARE(read.count(), 1);  // applied once the dialog closed
    QCOMPARE(Names(f_->BrushList()), QStringList{"Leaf"});
  }

  void BrushMenuInTheMainMenu() {
    QMenu* brush = nullptr;
    for (QAction* a : form_->menuBar()->actions())
      if (PlainCaption(a->text()) == "Brush") brush = a->menu();
    QVERIFY(brush);
    const QStringList texts = MenuTexts(brush);
    QCOMPARE(texts.first(), QString("Brushes"));
    QVERIFY(texts.contains("Add Active Image To Brushes"));
    QVERIFY(texts.contains("Load Brushes"));
    // The browser is a button of both tool bars.
    for (const char* bar : {"tlbarTools", "ctrbarRas"})
      QVERIFY2(
          f_->findChild<QToolBar*>(bar)->actions().contains(f_->Actions().Get("acBrushBrowser")),
          bar);
  }
};

QTEST_MAIN(BrushCommandsTest)
#include "brush_commands_test.moc"
