// The file commands run as actions with the questions and file names
// answered by the test: open (append or release), save, import, export of a
// channel and of the active layer 1:1, recent files, dropped files.
#include <QMimeData>
#include <QtTest>

#include "app/context/editor_actions.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/widgets/thumb_list_frame.h"
#include "app_test_support.h"
#include "engine/raster.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "model/project/riz_password.h"
#include "model/shell/ini_settings.h"

using namespace tv;
using namespace tv::app;
using tv::testing::CountDifferences;
using tv::testing::PixelAt;

namespace {

QString Names(const TRasImageList& list) {
  QStringList s;
  for (const auto& l : list) s << QString::fromStdString(l->Name);
  return s.join(",");
}

}  // namespace

class FrameFilesTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  testing::ScriptedDialogs dialogs_;

  QString Path(const char* name) const { return dir_.filePath(name); }

 private slots:
  void initTestCase() {
    sample_ = testing::WriteSampleProject(dir_);
    Bitmap photo(40, 30);
    testing::FillGradient(photo, 0x112233);
    QVERIFY(SaveRaster(Path("photo.bmp").toStdString(), photo));
  }
  void init() {
    dialogs_ = {};
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    FrameStartup s;
    s.SamplePath = sample_;
    s.RunCommandLine = [](TRasImageManager&, const std::vector<std::string>&, TRasImageList&,
                          TColor, const CommandLineMessageSink&) { return CommandLineOutcome{}; };
    StartFrame(*f_, s);
    f_->SetDialogs(&dialogs_);
    f_->Files().RecentFiles.clear();
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() {
    QVERIFY2(dialogs_.Unexpected.isEmpty(), qPrintable(dialogs_.Unexpected.join("; ")));
    form_.reset();
    f_ = nullptr;
  }

  void OpenAppendsOrReleases() {
    QCOMPARE(Names(f_->Layers()), QString("top,masked,bottom"));
    dialogs_.OpenFiles.push_back({QString::fromStdString(sample_)});
    dialogs_.Threes.push_back(1);  // Add to the present layers
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(Names(f_->Layers()), QString("top,masked,bottom,top,masked,bottom"));
    QCOMPARE(f_->Files().RecentFiles, std::vector<std::string>{sample_});
    QCOMPARE(f_->LayersPanel()->Count(), 6);
    dialogs_.OpenFiles.push_back({QString::fromStdString(sample_)});
    dialogs_.Threes.push_back(0);  // Replace them,
    dialogs_.Threes.push_back(1);  // discarding the unsaved addition
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(f_->Layers().size(), size_t(3));
  }

  void SaveImportAndRecentOrder() {
    dialogs_.SaveFiles.push_back(Path("saved"));  // no extension: the first filter's ".ris"
    QVERIFY(f_->Actions().Trigger("acSaveProject"));
    QVERIFY(QFileInfo::exists(Path("saved.ris")));
    QVERIFY(dialogs_.Messages.isEmpty());  // the status bar says it
    dialogs_.OpenFiles.push_back({Path("photo.bmp")});
    QVERIFY(f_->Actions().Trigger("acImportRaster"));
    QCOMPARE(QString::fromStdString(f_->Layers()[0]->Name), QString("photo"));
    QCOMPARE(f_->ActiveLayerIndex(), 0);
    QCOMPARE(f_->Files().RecentFiles.front(), Path("photo.bmp").toStdString());
    f_->Actions().Trigger("acClearOpenedHistry");
    QVERIFY(f_->Files().RecentFiles.empty());
  }

  void ExportGreenTabAndActiveLayerOneToOne() {
    f_->SetActiveLayer(2);  // "bottom", 500 x 400, no mask
    f_->SetCurrentPage(kPageActiveLayer);
    f_->SetActiveTab(3);
    dialogs_.SaveFiles.push_back(Path("green"));
    QVERIFY(f_->Actions().Trigger("acExportActiveLayer"));
    Bitmap back;
    QVERIFY(LoadRaster(Path("green.bmp").toStdString(), back));
    const Bitmap& image = *f_->Layers()[2]->Image;
    QCOMPARE(back.Width(), image.Width());
    for (int y : {0, 199, 399})
      for (int x : {0, 250, 499}) {
        const PixelBGR p = PixelAt(back, x, y);
        QCOMPARE(p, (PixelBGR{0, PixelAt(image, x, y).G, 0}));
      }
    // The Image tab: the layer's own picture, pixel for pixel, last column included.
    f_->SetActiveTab(0);
    dialogs_.SaveFiles.push_back(Path("act.bmp"));
    QVERIFY(f_->Actions().Trigger("acExportActiveLayer"));
    QVERIFY(LoadRaster(Path("act.bmp").toStdString(), back));
    QCOMPARE(CountDifferences(back, image), 0L);
  }

  // A JPEG export asks its quality, proposing the last one chosen, which
  // the settings keep; a PNG export asks nothing and keeps every pixel.
  void ExportAsksTheJpegQualityAndRemembersIt() {
    const PictureWriteOptions saved = SavedWriteOptions();
    f_->SetActiveLayer(2);
    f_->SetCurrentPage(kPageActiveLayer);
    f_->SetActiveTab(0);
    const auto size = [&](const char* name) { return QFileInfo(Path(name)).size(); };
    dialogs_.SaveFiles.push_back(Path("low.jpg"));
    dialogs_.Texts.push_back(QString("12"));
    QVERIFY(f_->Actions().Trigger("acExportActiveLayer"));
    QCOMPARE(SavedWriteOptions().JpegQuality, 12);
    dialogs_.SaveFiles.push_back(Path("high.jpg"));
    dialogs_.Texts.push_back(QString("95"));
    QVERIFY(f_->Actions().Trigger("acExportActiveLayer"));
    QVERIFY(size("low.jpg") > 0);
    QVERIFY(size("low.jpg") < size("high.jpg"));
    // Not a quality: said, and nothing written; Cancel writes nothing either.
    dialogs_.SaveFiles.push_back(Path("bad.jpg"));
    dialogs_.Texts.push_back(QString("101"));
    QVERIFY(f_->Actions().Trigger("acExportActiveLayer"));
    QCOMPARE(dialogs_.Errors.size(), 1);
    dialogs_.SaveFiles.push_back(Path("cancelled.jpg"));
    dialogs_.Texts.push_back(std::nullopt);
    QVERIFY(f_->Actions().Trigger("acExportActiveLayer"));
    QVERIFY(!QFileInfo::exists(Path("bad.jpg")) && !QFileInfo::exists(Path("cancelled.jpg")));
    QCOMPARE(SavedWriteOptions().JpegQuality, 95);
    dialogs_.SaveFiles.push_back(Path("lossless.png"));
    QVERIFY(f_->Actions().Trigger("acExportActiveLayer"));
    Bitmap back;
    QVERIFY(LoadRaster(Path("lossless.png").toStdString(), back));
    QCOMPARE(CountDifferences(back, *f_->Layers()[2]->Image), 0L);
    // Kept with the settings and read back.
    IniSettings ini(Path("settings.ini").toStdString());
    TRasManager().SaveSettings(ini);
    QVERIFY(ini.Flush());
    SetSavedWriteOptions({});
    IniSettings again(Path("settings.ini").toStdString());
    TRasManager().LoadSettings(again);
    QCOMPARE(SavedWriteOptions().JpegQuality, 95);
    SetSavedWriteOptions(saved);
  }

  // A RIZ written with another password: the password is asked; a wrong
  // answer ends in a message, not silently.
  void RizAsksForItsPassword() {
    SetRizPassword("other-secret-1");
    QVERIFY(f_->Manager().SaveRiz(Path("other.riz").toStdString(), f_->Layers(), 0));
    SetRizPassword("");
    dialogs_.OpenFiles.push_back({Path("other.riz")});
    dialogs_.Threes.push_back(0);  // Replace the present layers
    dialogs_.Texts.push_back(QString("other-secret-1"));
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(Names(f_->Layers()), QString("top,masked,bottom"));
    QVERIFY(dialogs_.Errors.isEmpty());

    dialogs_.OpenFiles.push_back({Path("other.riz")});
    dialogs_.Threes.push_back(0);
    dialogs_.Texts.push_back(QString("wrong"));
    dialogs_.Texts.push_back(std::nullopt);  // "Password is invalid, please retry": cancelled
    dialogs_.Confirms.push_back(false);      // do not go on with other files
    f_->Actions().Trigger("acOpenProject");
    QVERIFY(f_->Layers().empty());
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY(dialogs_.Errors[0].contains("password"));
  }

  void DroppedProjectAndPicture() {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(sample_)),
                  QUrl::fromLocalFile(Path("photo.bmp"))});
    // Qt hands a drop to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f_, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f_, &drop);
    QCOMPARE(Names(f_->Layers()), QString("photo,top,masked,bottom,top,masked,bottom"));
    QCOMPARE(f_->ActiveLayerIndex(), 6);
  }

  // A load the decode budget refuses asks whether to load it anyway, through
  // the dialogs: No keeps the project as it was and shows the refusal, Yes
  // loads. The project's first layer fits the budget, the rest does not.
  void LoadsOverTheDecodeBudgetAsk() {
    Bitmap big(600, 400);
    testing::FillGradient(big, 0x102030);
    QVERIFY(SaveRaster(Path("big.bmp").toStdString(), big));
    struct Budget {
      ~Budget() { SetDecodeBudget(0); }
    } restore;
    const auto drop = [this](bool yes) {
      dialogs_.Confirms.push_back(yes);  // "Load it anyway?"
      QMimeData mime;
      mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(sample_))});
      QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(f_, &enter);
      QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(f_, &drop);
    };
    const struct {
      const char* what;
      std::function<void(bool)> run;
      QString loaded;
    } cases[] = {
        {"open",
         [this](bool yes) {
           dialogs_.OpenFiles.push_back({QString::fromStdString(sample_)});
           dialogs_.Threes.push_back(1);      // Add to the present layers
           dialogs_.Confirms.push_back(yes);  // "Load it anyway?"
           f_->Actions().Trigger("acOpenProject");
         },
         "top,masked,bottom,top,masked,bottom"},
        {"import",
         [this](bool yes) {
           dialogs_.OpenFiles.push_back({Path("big.bmp")});
           dialogs_.Confirms.push_back(yes);
           f_->Actions().Trigger("acImportRaster");
         },
         "big,top,masked,bottom"},
        {"drop", drop, "top,masked,bottom,top,masked,bottom"},
    };
    for (const auto& c : cases) {
      for (const bool yes : {false, true}) {
        const QString where = QString("%1, %2").arg(c.what, yes ? "yes" : "no");
        SetDecodeBudget(0);  // for the start-up's sample project
        init();
        SetDecodeBudget(700'000);
        dialogs_.Questions.clear();
        dialogs_.Errors.clear();
        c.run(yes);
        QVERIFY2(dialogs_.Confirms.empty(), qPrintable(where));
        QVERIFY2(dialogs_.Questions.last().contains("needs about 0.") &&
                     dialogs_.Questions.last().endsWith("GB of memory. Load it anyway?"),
                 qPrintable(where + ": " + dialogs_.Questions.last()));
        QCOMPARE(Names(f_->Layers()), yes ? c.loaded : QString("top,masked,bottom"));
        QCOMPARE(f_->LayersPanel()->Count(), int(f_->Layers().size()));
        QCOMPARE(dialogs_.Errors.size(), yes ? 0 : 1);
        if (!yes) QVERIFY2(dialogs_.Errors[0].contains("decode budget"), qPrintable(where));
        cleanup();
      }
    }
    init();  // for the cleanup that follows
  }
};

QTEST_MAIN(FrameFilesTest)
#include "frame_files_test.moc"
