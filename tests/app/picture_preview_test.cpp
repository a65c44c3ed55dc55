// The preview pane of the picture dialogs: the picture as our readers see it.
#include "app/dialogs/picture_preview.h"

#include <QFileDialog>
#include <QLabel>
#include <QtTest>

#include "app/widgets/bitmap_view.h"
#include "app_test_support.h"
#include "engine/raster.h"
#include "model/codecs/raster_manager.h"

using namespace tv;
using namespace tv::app;
using tv::testing::PixelAt;

// Qt Test fixture: each private slot runs as its own case, and each makes its own temporary
// folder, so the cases share no files.
class PicturePreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsSizeFormatAndThePicture() {
    QTemporaryDir dir;
    struct Case {
      const char* name;
      int w, h;
      const char* info;
    } cases[] = {{"wide.bmp", 600, 300, "600 x 300, BMP"},
                 {"tall.png", 40, 90, "40 x 90, PNG"},
                 {"photo.jpg", 320, 240, "320 x 240, JPEG"}};
    // One pane is reused for all three formats, so each SetFile must replace both the info text
    // and the preview left by the previous file.
    TPicturePreview pane;
    for (const Case& c : cases) {
      Bitmap b(c.w, c.h);
      FillBitmapColor(b, RGBColor(200, 60, 20));
      const QString path = dir.filePath(c.name);
      // PNG is read but not written by the program: Qt writes that one.
      if (path.endsWith(".png"))
        QVERIFY(BitmapView(b).save(path));
      else
        QVERIFY(SaveRaster(path.toStdString(), b));
      // A delay of 0 reads the file at once, so InfoText and Preview can be checked on the next
      // line without waiting.
      pane.SetFile(path, 0);
      QCOMPARE(pane.InfoText(), QString(c.info));
      // Fitted into the pane, proportions kept; small pictures keep their size.
      const Bitmap& p = pane.Preview();
      QVERIFY(p.Width() <= 200 && p.Height() <= 200);
      // The aspect check cross-multiplies and allows up to the larger side for rounding. For
      // example, 600 x 300 fitted to 200 x 100 gives 200*300 - 100*600 = 0.
      QVERIFY(std::abs(p.Width() * c.h - p.Height() * c.w) <= std::max(c.w, c.h));
      const PixelBGR centre = PixelAt(p, p.Width() / 2, p.Height() / 2);
      QVERIFY(std::abs(centre.R - 200) <= 3 &&
              std::abs(centre.G - 60) <= 3);  // JPEG drifts a little
    }
    // 196 / 320 scales 240 to 147, so the last preview is 196 x 147.
    QCOMPARE(pane.Preview().Width(), 196);  // the last, 320 x 240, fitted into 196 pixels
  }

  void NoPictureForOtherFiles() {
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.bmp");
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is no picture");
    f.close();
    TPicturePreview pane;
    pane.SetFile(text, 0);
    // A file whose content is not a picture gives "No picture", while a missing file or a folder
    // leaves the text empty.
    QCOMPARE(pane.InfoText(), QString("No picture"));
    QVERIFY(!pane.Preview().HasPixels());
    pane.SetFile(dir.filePath("missing.png"), 0);
    QCOMPARE(pane.InfoText(), QString());
    pane.SetFile(dir.path(), 0);  // a folder
    QCOMPARE(pane.InfoText(), QString());
  }

  // Browsing: only the file the user stops on is read.
  void DelayedReadTakesTheLastSelection() {
    QTemporaryDir dir;
    Bitmap a(10, 10), b(30, 20);
    FillBitmapColor(a, clWhite);
    FillBitmapColor(b, clBlack);
    QVERIFY(SaveRaster(dir.filePath("a.bmp").toStdString(), a));
    QVERIFY(SaveRaster(dir.filePath("b.bmp").toStdString(), b));
    TPicturePreview pane;
    // With a delay of 30 the read waits on a timer. The second call replaces the first, so right
    // after both calls nothing is shown, and later only b's 30 x 20 appears.
    pane.SetFile(dir.filePath("a.bmp"), 30);
    pane.SetFile(dir.filePath("b.bmp"), 30);
    QCOMPARE(pane.InfoText(), QString());
    QTRY_COMPARE(pane.InfoText(), QString("30 x 20, BMP"));
  }

  void DialogCarriesTheFiltersAndThePane() {
    std::unique_ptr<QFileDialog> dlg(
        MakePictureOpenDialog(nullptr, "Open Raster File",
                              "All(*.*)|*.*|All Raster File|*.bmp;*.jpg;*.gif;*.wmf;*.tif;*.pcx", 2,
                              QDir::tempPath(), true));
    QCOMPARE(dlg->windowTitle(), QString("Open Raster File"));
    QCOMPARE(
        dlg->nameFilters(),
        QStringList({"All(*.*) (*.*)", "All Raster File (*.bmp *.jpg *.gif *.wmf *.tif *.pcx)"}));
    // Filter index 2 selects the second filter, so the index counts from 1.
    QCOMPARE(dlg->selectedNameFilter(), dlg->nameFilters()[1]);
    QCOMPARE(dlg->fileMode(), QFileDialog::ExistingFiles);
    QVERIFY(dlg->findChild<TPicturePreview*>() != nullptr);
  }
};

QTEST_MAIN(PicturePreviewTest)
#include "picture_preview_test.moc"
