// The image list dialog on its own: thumbnail size steps, adding pictures
// and projects (reduced to 300 pixels), deleting, the ways to close it, the
// opacity carried between openings and the hidden settings switch.
#include "app/dialogs/image_list_dialog.h"

#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/widgets/paintbox_render.h"
#include "app/widgets/thumb_list_frame.h"
#include "app_test_support.h"
#include "engine/settings_store.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/ini_settings.h"

using namespace tv;
using namespace tv::app;

namespace {

// A layer at (0, 0), optionally with a gradient mask. "two" in init gets one, which lets tests see
// how masks are handled.
std::unique_ptr<TRasImage> Record(const std::string& name, int w, int h, bool mask) {
  auto r = testing::MakeLayer(name, w, h, 0, 0, RGBColor(40, 90, 160));
  if (mask) {
    r->Mask = std::make_unique<Bitmap>(w, h);
    testing::FillGradient(*r->Mask, 0x808080);
  }
  return r;
}

// If saving fails, the failure message names the path.
void WritePicture(const QString& path, int w, int h) {
  Bitmap b(w, h);
  testing::FillGradient(b, 0x204060);
  TRasManager raster;
  QVERIFY2(raster.SaveRasterFile(path.toStdString(), &b), qPrintable(path));
}

// Names in list order, so order changes show up in comparisons.
QStringList Names(const TRasImageList& list) {
  QStringList n;
  for (const auto& r : list) n << QString::fromStdString(r->Name);
  return n;
}

void ClickAt(TRasListBoxFrame* list, QPoint p, bool twice = false) {
  // A real double-click: press, release, then the double-click event.
  QWidget* box = list->pbRas;
  QTest::mouseClick(box, Qt::LeftButton, {}, p);
  if (twice) QTest::mouseDClick(box, Qt::LeftButton, {}, p);
}

}  // namespace

// The dialog edits list_ in place through the pointer handed to it by Open. Every test reads
// results straight from list_.
class ImageListDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  testing::ScriptedDialogs dialogs_;
  TRasImageList list_;

  // The list frame points at list_, so additions and deletions made through the dialog appear in
  // list_ at once.
  std::unique_ptr<TImageListDlg> Open() {
    auto dlg = std::make_unique<TImageListDlg>(dialogs_, testing::TestFrameServices().Manager);
    dlg->TRasListBoxFrame1->SetShowMask(false);
    dlg->TRasListBoxFrame1->SetList(&list_);
    return dlg;
  }

 private slots:
  // Every test starts with "one" (40 x 30, no mask) and "two" (30 x 40, with a mask).
  void init() {
    dialogs_ = testing::ScriptedDialogs();
    list_.clear();
    list_.push_back(Record("one", 40, 30, false));
    list_.push_back(Record("two", 30, 40, true));
  }
  // Fails the test if the dialog asked anything the test had not scripted.
  void cleanup() {
    QVERIFY2(dialogs_.Unexpected.isEmpty(), qPrintable(dialogs_.Unexpected.join("; ")));
    list_.clear();
  }

  // The buttons step the thumbnail size by 20, between 30 and 200. For example, 190 plus 20 is
  // 210, which is held to 200. The height is set to 77 first to show that a click sets it to the
  // new width.
  void ThumbSizeButtonsStepWithinTheirBounds() {
    struct Case {
      int start;
      bool zoomIn;
      int expect;
    };
    // Zoom Out asks 20 below 40 but the list keeps 30; zoomIn stops at 200.
    const Case cases[] = {{100, true, 120}, {190, true, 200}, {200, true, 200},
                          {100, false, 80}, {40, false, 30},  {30, false, 30}};
    auto dlg = Open();
    QCOMPARE(dlg->TRasListBoxFrame1->ThumbWidth(), 100);  // the dialog's start size
    for (const Case& c : cases) {
      dlg->TRasListBoxFrame1->SetThumbWidth(c.start);
      dlg->TRasListBoxFrame1->SetThumbHeight(77);
      (c.zoomIn ? dlg->btnIncThumbSize : dlg->btnDecThumbSize)->click();
      QCOMPARE(dlg->TRasListBoxFrame1->ThumbWidth(), c.expect);
      QCOMPARE(dlg->TRasListBoxFrame1->ThumbHeight(), c.expect);
    }
  }

  // Expected sizes: 400 x 1000 becomes 300 x 750 (factor 0.75), and 200 x 1000 becomes 60 x 300
  // (factor 0.3). The project's 600 x 200 layer becomes 300 x 100 (factor 0.5), while 300 x 300
  // and 20 x 10 stay as they are.
  void AddedPicturesAndProjectsAreReducedToThreeHundred() {
    const QString tall = dir_.filePath("tall.bmp"), thin = dir_.filePath("thin.bmp"),
                  square = dir_.filePath("square.bmp"), project = dir_.filePath("set.ris"),
                  broken = dir_.filePath("broken.bmp");
    WritePicture(tall, 400, 1000);
    WritePicture(thin, 200, 1000);
    WritePicture(square, 300, 300);
    {
      TRasImageList layers;
      layers.push_back(Record("wide", 600, 200, true));
      layers.push_back(Record("small", 20, 10, false));
      QVERIFY(testing::TestFrameServices().Manager.SaveRisFile(project.toStdString(), layers, 0));
    }
    // A file with a picture's name but content that cannot be read as a picture.
    QFile b(broken);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write("BM broken");
    b.close();

    auto dlg = Open();
    // One scripted open-file answer that selects nothing.
    dialogs_.OpenFiles = {{}};  // cancelled: nothing happens
    dlg->btnAdd->click();
    QCOMPARE(list_.size(), size_t(2));

    // The added items keep the selection's order. The project adds its layers in its place, under
    // their own names, and the broken picture adds nothing.
    dialogs_.OpenFiles = {{tall, thin, broken, square, project}};
    dlg->btnAdd->click();
    QCOMPARE(Names(list_), (QStringList{"one", "two", "tall", "thin", "square", "wide", "small"}));
    struct Size {
      int w, h;
    };
    const Size sizes[] = {{300, 750}, {60, 300}, {300, 300}, {300, 100}, {20, 10}};
    // Offset by 2 to skip the two records from init.
    for (size_t i = 0; i < 5; ++i) {
      const TRasImage& r = *list_[i + 2];
      QCOMPARE(r.Image->Width(), sizes[i].w);
      QCOMPARE(r.Image->Height(), sizes[i].h);
      QCOMPARE(r.Width, sizes[i].w);  // the record follows its picture
    }
    // list_[5] is "wide", the only added item with a mask.
    QCOMPARE(list_[5]->Mask->Width(), 300);  // the mask by the same factor
    QCOMPARE(list_[5]->Mask->Height(), 100);
    QCOMPARE(dlg->LastOpenRoot, dir_.path());
    // The picture that could not be read is reported; the others were added.
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY(dialogs_.Errors[0].contains("broken.bmp"));
  }

  // Item 1 is "two". The first answer is No, the second Yes, and the same question is asked both
  // times. After the delete, the selection moves to the remaining item 0.
  void DeleteAsksAboutTheSelectedItem() {
    auto dlg = Open();
    TRasListBoxFrame* list = dlg->TRasListBoxFrame1;
    list->SelectItem(1);
    dialogs_.Confirms = {false, true};
    dlg->btnDelete->click();  // No keeps it
    QCOMPARE(Names(list_), (QStringList{"one", "two"}));
    dlg->btnDelete->click();
    QCOMPARE(Names(list_), QStringList{"one"});
    QCOMPARE(dialogs_.Questions, (QStringList{"Delete [ two ]?", "Delete [ two ]?"}));
    QCOMPARE(list->ItemIndex(), 0);
    // Nothing selected: nothing asked, nothing deleted.
    list_.clear();
    list->SetList(&list_);
    dlg->btnDelete->click();
    QCOMPARE(dialogs_.Questions.size(), 2);
  }

  // Only Apply accepts the dialog. A double-click rejects it but sets Chosen and selects the
  // clicked item. Exit, Escape and a click on empty space neither choose nor change the list.
  void ClosingPicksOnlyThroughApplyOrADoubleClick() {
    enum Way { kApply, kExit, kEscape, kEmptySpace, kDoubleClick };
    struct Case {
      const char* label;
      Way way;
      int result;
      bool chosen;
    };
    const Case cases[] = {{"Apply", kApply, QDialog::Accepted, false},
                          {"Exit", kExit, QDialog::Rejected, false},
                          {"Escape", kEscape, QDialog::Rejected, false},
                          {"empty space", kEmptySpace, QDialog::Rejected, false},
                          {"double-click", kDoubleClick, QDialog::Rejected, true}};
    for (const Case& c : cases) {
      auto dlg = Open();
      dlg->resize(320, 600);
      // The timer fires once exec below has started the dialog's event loop. c is captured by
      // reference and is still the current case, because exec does not return until the dialog
      // closes. A result of 98 means the thumbnails were not laid out; 99 comes from the watchdog.
      QTimer::singleShot(0, dlg.get(), [&c, d = dlg.get()] {
        TRasListBoxFrame* list = d->TRasListBoxFrame1;
        if (list->Thumbs().size() != 2) return d->done(98);  // not laid out
        // The centre of the second thumbnail's cell, using integer midpoints.
        const TRect cell = CellPixelRect(list->Layout().View, list->Thumbs()[1]);
        const QPoint centre((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
        switch (c.way) {
          case kApply:
            d->btnOK->click();
            break;
          case kExit:
            d->btnCancel->click();
            break;
          case kEscape:
            QTest::keyClick(d, Qt::Key_Escape);
            break;
          case kEmptySpace:
            // Three pixels from the paint box's bottom-right corner, below and beside both cells
            // in the 320 x 600 dialog.
            ClickAt(list, QPoint(list->pbRas->width() - 3, list->pbRas->height() - 3));
            break;
          case kDoubleClick:
            ClickAt(list, centre, true);
            break;
        }
        // A dialog left open would hang the test: close it as a failure.
        QTimer::singleShot(2000, d, [d] { d->done(99); });
      });
      const int result = dlg->exec();
      QVERIFY2(result == c.result, qPrintable(QString("%1: %2").arg(c.label).arg(result)));
      QVERIFY2(dlg->Chosen == c.chosen, c.label);
      if (c.way == kDoubleClick) QCOMPARE(dlg->TRasListBoxFrame1->ItemIndex(), 1);
      QCOMPARE(list_.size(), size_t(2));
    }
  }

  // Settings go to a temporary ini file for this test only. The static opacity is reset to 255
  // first, so earlier tests cannot affect the starting value.
  void OpacityCarriesOverToTheNextOpeningOnly() {
    IniSettings ini(dir_.filePath("dialog.ini").toStdString());
    ini.WriteInteger("Other", "x", 1);
    QVERIFY(ini.Flush());
    SetSettings(&ini);
    TImageListDlg::DialogOpacity = 255;
    {
      auto dlg = Open();
      QCOMPARE(dlg->tkbarAlpha->value(), 255);
      dlg->tkbarAlpha->setValue(100);
    }
    // Closing the dialog stores the changed value.
    QCOMPARE(ini.ReadInteger("TImageListDlg", "gAlpha", -1), 100);
    {
      auto dlg = Open();
      QCOMPARE(dlg->tkbarAlpha->value(), 100);
      // The window opacity is value / 255; 100 / 255 is about 0.392, which qRound maps back to
      // 100.
      QCOMPARE(qRound(dlg->windowOpacity() * 255), 100);
    }  // closed untouched: 255 is stored
    QCOMPARE(ini.ReadInteger("TImageListDlg", "gAlpha", -1), 255);
    {
      auto dlg = Open();
      QCOMPARE(dlg->tkbarAlpha->value(), 255);
      dlg->btnIncThumbSize->click();
    }
    // The size step from 100 is also stored when the dialog closes, and the next opening starts
    // from it.
    QCOMPARE(ini.ReadInteger("TImageListDlg", "FthumbW", -1), 120);
    {
      auto dlg = Open();
      QCOMPARE(dlg->TRasListBoxFrame1->ThumbWidth(), 120);
    }
    // Detaches the ini file so later tests do not write to it.
    SetSettings(nullptr);
  }

  // Ctrl+Q, Ctrl+J, Ctrl+K in a row toggles the list's settings panel. A plain key or any other
  // Ctrl key in between starts over.
  void HiddenSwitchTogglesTheListsSettingsButtons() {
    struct Case {
      const char* label;
      std::vector<std::pair<Qt::Key, bool>> keys;  // key, with Control
      bool shown;
    };
    const Case cases[] = {
        {"Ctrl+Q J K", {{Qt::Key_Q, true}, {Qt::Key_J, true}, {Qt::Key_K, true}}, true},
        {"a plain key breaks it",
         {{Qt::Key_Q, true}, {Qt::Key_X, false}, {Qt::Key_J, true}, {Qt::Key_K, true}},
         false},
        {"another Ctrl key breaks it",
         {{Qt::Key_Q, true}, {Qt::Key_A, true}, {Qt::Key_J, true}, {Qt::Key_K, true}},
         false},
        // A match keeps the buffer: typing it again right away does nothing.
        {"twice in a row",
         {{Qt::Key_Q, true},
          {Qt::Key_J, true},
          {Qt::Key_K, true},
          {Qt::Key_Q, true},
          {Qt::Key_J, true},
          {Qt::Key_K, true}},
         true},
        {"twice with a key between",
         {{Qt::Key_Q, true},
          {Qt::Key_J, true},
          {Qt::Key_K, true},
          {Qt::Key_X, false},
          {Qt::Key_Q, true},
          {Qt::Key_J, true},
          {Qt::Key_K, true}},
         false},
    };
    for (const Case& c : cases) {
      auto dlg = Open();
      dlg->show();
      // Space is not part of the sequence, so it starts each case with an empty buffer.
      QTest::keyClick(dlg.get(), Qt::Key_Space);  // a fresh buffer
      for (const auto& [key, ctrl] : c.keys)
        QTest::keyClick(dlg.get(), key, ctrl ? Qt::ControlModifier : Qt::NoModifier);
      // Checked relative to the dialog, so the panel's own visibility flag decides the result, not
      // whether the dialog itself is shown.
      QVERIFY2(dlg->TRasListBoxFrame1->pnlSettings->isVisibleTo(dlg.get()) == c.shown, c.label);
    }
  }
};

QTEST_MAIN(ImageListDialogTest)
#include "image_list_dialog_test.moc"
