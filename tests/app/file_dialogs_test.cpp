// The picture open dialogs: their filters offer every type the readers take,
// in any letter case; every typed name is imported, also one the shown
// filter hides; and the first Open starts in the user's Pictures folder.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/context/editor_actions.h"
#include "app/dialogs/dialog_filters.h"
#include "app/dialogs/picture_preview.h"
#include "app/dialogs/qt_editor_dialogs.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "engine/raster.h"
#include "model/codecs/raster_manager.h"
#include "model/shell/app_info.h"

using namespace tv;
using namespace tv::app;

namespace {

// A small picture under any name (the readers go by content).
void WritePicture(const QString& path) {
  Bitmap b(6, 4);
  FillBitmapColor(b, 0x3366CC);
  QVERIFY(SaveRaster((path + ".bmp").toStdString(), b));
  QVERIFY(QFile::rename(path + ".bmp", path));
}

// The names the dialog lists in `folder` under its shown filter, once the
// model has read the folder.
QStringList Listed(QFileDialog& dlg, const QString& folder) {
  auto* model = dlg.findChild<QFileSystemModel*>();
  if (!model) return {};
  const QModelIndex root = model->index(folder);
  if (!QTest::qWaitFor([&] { return model->rowCount(root) > 0; }, 10000)) return {};
  QStringList names;
  for (int i = 0; i < model->rowCount(root); ++i)
    names << model->index(i, 0, root).data().toString();
  names.sort();
  return names;
}

}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  // Every reader's types are in the first filter, the one shown; the dialog
  // lists pictures whatever the letter case of their names.
  void PictureFiltersOfferEveryReadableType() {
    const QStringList filters = PictureOpenFilters(false);
    QCOMPARE(filters.size(), 2);
    const QString shown = filters[0];
    QVERIFY(filters[1].endsWith("(*)"));
    for (const char* ext : {"bmp", "jpg", "jpeg", "png", "gif", "tif", "tiff"})
      QVERIFY2(shown.contains(QStringLiteral("*.%1 ").arg(ext)) ||
                   shown.contains(QStringLiteral("*.%1)").arg(ext)),
               ext);
    for (const std::string& ext : ReadableExtensions())
      QVERIFY2(shown.contains(QStringLiteral("*.") + QString::fromStdString(ext)), ext.c_str());
    QVERIFY(PictureOpenFilters(true)[0].contains("*.ris *.riz *.bmp"));

    QTemporaryDir folder;
    for (const char* name : {"a.png", "B.PNG", "c.Jpeg", "d.TIF", "e.gif"})
      WritePicture(folder.filePath(name));
    QFile notes(folder.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    std::unique_ptr<QFileDialog> dlg(
        MakePictureOpenDialog(nullptr, "Open", filters, folder.path(), true));
    QCOMPARE(dlg->selectedNameFilter(), shown);
    QCOMPARE(Listed(*dlg, folder.path()),
             QStringList({"B.PNG", "a.png", "c.Jpeg", "d.TIF", "e.gif"}));
  }

  // Names typed into the dialog, one or several in quotes: each existing one
  // is taken, also when the shown filter hides it (the list's selection
  // alone used to drop it).
  void TypedNamesAreAllTaken_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two names, pictures shown")
        << ""
        << "\"jetty.png\" \"photo.jpg\"" << QStringList{"jetty.png", "photo.jpg"};
    QTest::newRow("two names, one hidden by the filter")
        << "JPEG (*.jpg)"
        << "\"jetty.png\" \"photo.jpg\"" << QStringList{"jetty.png", "photo.jpg"};
    QTest::newRow("one name") << ""
                              << "jetty.png" << QStringList{"jetty.png"};
    QTest::newRow("upper-case names")
        << ""
        << "\"SHORE.PNG\" \"photo.jpg\"" << QStringList{"SHORE.PNG", "photo.jpg"};
  }
  void TypedNamesAreAllTaken() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    for (const char* name : {"jetty.png", "photo.jpg", "SHORE.PNG"})
      WritePicture(folder.filePath(name));
    QStringList filters = PictureOpenFilters(false);
    if (!filter.isEmpty()) filters.prepend(filter);
    std::unique_ptr<QFileDialog> dlg(
        MakePictureOpenDialog(nullptr, "Open", filters, folder.path(), true));
    QVERIFY(!Listed(*dlg, folder.path()).isEmpty());
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    edit->setText(typed);
    static_cast<QDialog*>(dlg.get())->accept();  // as the Open button does
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QStringList got;
    for (const QString& path : ChosenFiles(*dlg)) got << QFileInfo(path).fileName();
    got.sort();
    QCOMPARE(got, expected);
  }

  // The import command with the real dialog: both typed pictures become layers.
  void ImportTakesEveryTypedPicture() {
    QTemporaryDir folder;
    for (const char* name : {"jetty.png", "photo.jpg"}) WritePicture(folder.filePath(name));
    TMainForm form(testing::TestFrameServices());
    form.ConfirmClose = false;
    TRasFrame& f = *form.RasFrame();
    StartFrame(f, FrameStartup{});
    QtEditorDialogs real(&form);
    f.SetDialogs(&real);
    f.Files().LastOpenRoot = folder.path().toStdString() + "/";
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dlg) return;
      QCOMPARE(dlg->directory().absolutePath(), folder.path());
      Listed(*dlg, folder.path());
      dlg->findChild<QLineEdit*>("fileNameEdit")->setText("\"jetty.png\" \"photo.jpg\"");
      answered = true;
      static_cast<QDialog*>(dlg)->accept();
    });
    // Whatever else opens (an error) is closed, so the test cannot hang.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (QWidget* w = QApplication::activeModalWidget(); w && !qobject_cast<QFileDialog*>(w))
        w->close();
    });
    guard.start(2000);
    QVERIFY(f.Actions().Trigger("acImportRaster"));
    QVERIFY(answered);
    QStringList names;
    for (const auto& layer : f.Layers()) names << QString::fromStdString(layer->Name);
    names.sort();
    QCOMPARE(names, QStringList({"jetty", "photo"}));
  }

  // Open dialogs start in the folder last opened from; before any (or when
  // the stored folder is the program's own data folder, the old default, or
  // gone) in the user's Pictures folder, else in home.
  void FirstOpenStartsInPictures() {
    const QString home = dir_.filePath("home");
    QVERIFY(QDir().mkpath(home + "/Pictures"));
    QVERIFY(QDir().mkpath(home + "/Drawings"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QCOMPARE(pictures, home + "/Pictures");
    TMainForm form(testing::TestFrameServices());
    TRasFrame& f = *form.RasFrame();
    f.SetDefaults();
    const struct {
      std::string last;
      QString expected;
    } cases[] = {{f.Files().LastOpenRoot, pictures},  // the start value
                 {"", pictures},
                 {DataPath(), pictures},
                 {AppPath(), pictures},
                 {(home + "/gone/").toStdString(), pictures},
                 {(home + "/Drawings/").toStdString(), home + "/Drawings/"}};
    for (const auto& c : cases) QCOMPARE(OpenStartFolder(c.last), c.expected);
    QDir(home + "/Pictures").removeRecursively();
    QCOMPARE(OpenStartFolder(""), QDir::homePath());
    qputenv("HOME", oldHome);
    qunsetenv("XDG_CONFIG_HOME");
  }
};

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
