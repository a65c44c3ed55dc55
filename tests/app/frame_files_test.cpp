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
#include "model/project/riz_password.h"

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
    dialogs_.Confirms.push_back(false);  // keep the present layers
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(Names(f_->Layers()), QString("top,masked,bottom,top,masked,bottom"));
    QCOMPARE(f_->Files().RecentFiles, std::vector<std::string>{sample_});
    QCOMPARE(f_->LayersPanel()->Count(), 6);
    dialogs_.OpenFiles.push_back({QString::fromStdString(sample_)});
    dialogs_.Confirms.push_back(true);  // release them
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(f_->Layers().size(), size_t(3));
  }

  void SaveImportAndRecentOrder() {
    dialogs_.SaveFiles.push_back(Path("saved"));  // no extension: the first filter's ".ris"
    QVERIFY(f_->Actions().Trigger("acSaveProject"));
    QVERIFY(QFileInfo::exists(Path("saved.ris")));
    QVERIFY(dialogs_.Messages.last().endsWith("saved Successed."));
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
    QVERIFY(f_->Actions().Trigger("acExportRaster"));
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
    QVERIFY(f_->Actions().Trigger("acExportRaster"));
    QVERIFY(LoadRaster(Path("act.bmp").toStdString(), back));
    QCOMPARE(CountDifferences(back, image), 0L);
  }

  // A RIZ written with another password: the password is asked; a wrong
  // answer ends in a message, not silently.
  void RizAsksForItsPassword() {
    SetRizPassword("other-secret-1");
    QVERIFY(f_->Manager().SaveRiz(Path("other.riz").toStdString(), f_->Layers(), 0));
    SetRizPassword("");
    dialogs_.OpenFiles.push_back({Path("other.riz")});
    dialogs_.Confirms.push_back(true);  // release the present layers
    dialogs_.Texts.push_back(QString("other-secret-1"));
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(Names(f_->Layers()), QString("top,masked,bottom"));
    QVERIFY(dialogs_.Errors.isEmpty());

    dialogs_.OpenFiles.push_back({Path("other.riz")});
    dialogs_.Confirms.push_back(true);
    dialogs_.Texts.push_back(QString("wrong"));
    dialogs_.Texts.push_back(std::nullopt);  // "Password is invalid, please retry": cancelled
    dialogs_.Confirms.push_back(false);      // do not go on with other files
    f_->Actions().Trigger("acOpenProject");
    QVERIFY(f_->Layers().empty());
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY(dialogs_.Errors[0].contains("password"));
  }

  void DroppedProjectAndPicture() {
    f_->Actions().Trigger("acCloseAll");  // unanswered: keeps the layers
    dialogs_.Unexpected.clear();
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
};

QTEST_MAIN(FrameFilesTest)
#include "frame_files_test.moc"
