// The edit services of the frame: copy and paste through the clipboard (on
// each page and tab), "Paste to Image Editor", undo and redo through their
// actions and keys, the Help command and the debug key sequence.
#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QMimeData>
#include <QToolBar>
#include <QtTest>

#include "app/context/editor_actions.h"
#include "app/frame/frame_brushes.h"
#include "app/frame/frame_edit.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/services/help_commands.h"
#include "app/startup.h"
#include "app/widgets/bitmap_view.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/tab_control_color.h"
#include "app_test_support.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"

using namespace tv;
using namespace tv::app;

namespace {

// Builds a layer through MakeLayer, then writes colour c into every pixel itself, so the tests
// below can rely on the whole w by h area being exactly c.
std::unique_ptr<TRasImage> SolidLayer(const std::string& name, int w, int h, int left, int top,
                                      TColor c) {
  auto layer = testing::MakeLayer(name, w, h, left, top, c);
  const PixelBGR p = ColorToPixel(c);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows hold three bytes per pixel in B, G, R order; for x = 2 the pixel starts at byte 6 of
      // the row.
      uint8_t* q = layer->Image->ScanLine(y) + 3 * x;
      q[0] = p.B, q[1] = p.G, q[2] = p.R;
    }
  return layer;
}

QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// Both sides are converted to RGB888 first, so an ARGB32 picture and an RGB32 one count as equal
// when their size and colours match, whatever their format or alpha.
bool SameImage(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_RGB888) == b.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

class EditCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  testing::ScriptedDialogs dialogs_;
  QList<QUrl> opened_;

  // Replaces the frame's layers: the old ones are freed through the manager before the list is
  // cleared, and the given ones are moved in, the first becoming index 0. The active layer is set
  // to 0, or to -1 when the list is empty, and the action states are refreshed so enabled flags
  // match the new layers.
  void SetLayers(std::initializer_list<std::unique_ptr<TRasImage>*> layers) {
    f_->Manager().FreeImageList(f_->Layers());
    f_->Layers().clear();
    // The move leaves each caller's pointer empty, so a test that wants the same layers again must
    // build them anew, as the first test does before its last part.
    for (auto* l : layers) f_->Layers().push_back(std::move(*l));
    f_->LayersChanged();
    f_->SetActiveLayer(f_->Layers().empty() ? -1 : 0);
    f_->Actions().RefreshStates();
  }

 public slots:
  // Receives the file URLs that QDesktopServices hands over once the Help test registers this
  // object by the slot name "OpenUrl", so the name and the public slot section must stay as they
  // are.
  void OpenUrl(const QUrl& url) { opened_ << url; }

 private slots:
  // Runs before each test with a fresh form and fresh scripted dialogs, and clears the clipboard
  // so no test sees what an earlier one copied.
  void init() {
    dialogs_ = testing::ScriptedDialogs();
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    f_->SetDialogs(&dialogs_);
    // The brush folder lies inside the temporary directory, so starting the frame writes nothing
    // outside it.
    f_->Brushes().Folder = dir_.filePath("brushes").toStdString();
    StartFrame(*f_, FrameStartup{});
    form_->resize(900, 700);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QGuiApplication::clipboard()->clear();
  }
  // Fails the test when a dialog appeared that the script did not expect, before the form is
  // destroyed.
  void cleanup() {
    QVERIFY2(dialogs_.Unexpected.isEmpty(), qPrintable(dialogs_.Unexpected.join("; ")));
    form_.reset();
    f_ = nullptr;
  }

  void CopyPutsTheCanvasOnTheClipboardAsPng() {
    auto red = SolidLayer("red", 4, 3, 1, 1, RGBColor(255, 0, 0));
    auto hidden = SolidLayer("hidden", 6, 5, 0, 0, RGBColor(0, 0, 255));
    hidden->Visible = false;
    SetLayers({&red, &hidden});
    // The canvas is 6 by 5 and the red layer sits at (1,1) with size 4 by 3, so it covers x 1 to 4
    // and y 1 to 3, the bounds checked below; the blue layer covers the whole canvas but is
    // hidden.
    f_->SetWorkCanvas({6, 5});
    f_->SetCanvasFillColor(clWhite);
    QVERIFY(f_->Actions().Trigger("acCopy"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasFormat("image/png"));
    QImage png;
    QVERIFY(png.loadFromData(data->data("image/png"), "PNG"));
    QCOMPARE(png.size(), QSize(6, 5));
    // Visible layers only, on the canvas colour.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inRed = x >= 1 && x < 5 && y >= 1 && y < 4;
        QCOMPARE(At(png, x, y), inRed ? QColor(255, 0, 0) : QColor(255, 255, 255));
      }
    // The plain clipboard image must hold the same picture as the PNG data.
    QVERIFY(SameImage(QGuiApplication::clipboard()->image(), png));

    // On the Active Layer page: the layer alone, one channel, or its mask.
    f_->SetCurrentPage(kPageActiveLayer);
    auto* tabs = f_->findChild<TTabControlColor*>();
    struct TabCase {
      int tab;
      QColor expected;
    };
    auto purple = SolidLayer("purple", 3, 2, 9, 9, RGBColor(200, 40, 120));
    // The mask is copied from a throwaway layer's image in colour (7,8,9), so the mask tab has its
    // own colour to check for.
    purple->Mask = std::make_unique<Bitmap>(*SolidLayer("m", 3, 2, 0, 0, RGBColor(7, 8, 9))->Image);
    SetLayers({&purple});
    f_->SetCurrentPage(kPageActiveLayer);
    // Tab 0 gives the full colour and tab 1 the mask; tabs 2 to 4 keep one channel of
    // (200,40,120), giving (200,0,0), (0,40,0) and (0,0,120).
    for (const TabCase& c : {TabCase{0, QColor(200, 40, 120)}, TabCase{1, QColor(7, 8, 9)},
                             TabCase{2, QColor(200, 0, 0)}, TabCase{3, QColor(0, 40, 0)},
                             TabCase{4, QColor(0, 0, 120)}}) {
      tabs->setCurrentIndex(c.tab);
      QVERIFY(f_->Actions().Trigger("acCopyActiveLayer"));
      const QImage img = QGuiApplication::clipboard()->image();
      QCOMPARE(img.size(), QSize(3, 2));
      // (2,1) is the bottom right pixel of the 3 by 2 layer.
      QCOMPARE(At(img, 2, 1), c.expected);
    }
    // Back to the first tab, so the copies that follow are not limited to one channel.
    tabs->setCurrentIndex(0);
    f_->SetCurrentPage(kPageAllLayers);
    red = SolidLayer("red", 4, 3, 1, 1, RGBColor(255, 0, 0));
    hidden = SolidLayer("hidden", 6, 5, 0, 0, RGBColor(0, 0, 255));
    SetLayers({&red, &hidden});

    // Copy Active Layer: the layer's own picture, whatever the canvas.
    f_->SetActiveLayer(1);
    QVERIFY(f_->Actions().Trigger("acCopyActiveLayer"));
    const QImage layer = QGuiApplication::clipboard()->image();
    QCOMPARE(layer.size(), QSize(6, 5));
    QCOMPARE(At(layer, 0, 0), QColor(0, 0, 255));
  }

  void PasteAddsClipboardLayersOnTop() {
    SetLayers({});
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    picture.setPixelColor(4, 2, QColor(250, 0, 0));
    QGuiApplication::clipboard()->setImage(picture);
    QVERIFY(f_->Actions().Trigger("acPaste"));
    QCOMPARE(f_->Layers().size(), size_t(1));
    TRasImage& first = *f_->Layers()[0];
    QCOMPARE(QString::fromStdString(first.Name), QString("ClipBoard0"));
    // Pasting into an empty project sets the canvas to the picture's 5 by 3.
    QCOMPARE(f_->WorkCanvas(), (TWorkCanvas{5, 3}));
    QVERIFY(SameImage(BitmapView(*first.Image), picture));
    QVERIFY(first.AverageColor != PixelBGR{});
    QCOMPARE(f_->ActiveLayerIndex(), 0);

    // A second paste goes on top and is the active layer; the canvas stays.
    QImage big(40, 30, QImage::Format_RGB32);
    big.fill(Qt::black);
    QGuiApplication::clipboard()->setImage(big);
    QVERIFY(f_->Actions().Trigger("acPaste"));
    QCOMPARE(f_->Layers().size(), size_t(2));
    QCOMPARE(QString::fromStdString(f_->Layers()[0]->Name), QString("ClipBoard1"));
    QCOMPARE(f_->Layers()[0]->Width, 40);
    QCOMPARE(f_->WorkCanvas(), (TWorkCanvas{5, 3}));
    QCOMPARE(f_->ActiveLayerIndex(), 0);
    // The first pasted layer is the same object, moved down to index 1 under the new one.
    QCOMPARE(f_->Layers()[1].get(), &first);

    // Text is ignored.
    QGuiApplication::clipboard()->setText("not a picture");
    QVERIFY(f_->Actions().Trigger("acPaste"));
    QCOMPARE(f_->Layers().size(), size_t(2));
  }

  void PasteToImageEditorStartsTheConfiguredProgramWithAFile() {
    QStringList started;
    // Records the program and its arguments and reports success, so no real process is started.
    f_->Edit().StartProgram = [&](const QString& program, const QStringList& args) {
      started << program << args;
      return true;
    };
    // Nothing to paste: a message, no program.
    dialogs_.Messages.clear();
    QVERIFY(f_->Actions().Trigger("acPasteToImageEditor"));
    QVERIFY(started.isEmpty());
    QCOMPARE(dialogs_.Messages.size(), 1);

    QImage picture(7, 4, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    QGuiApplication::clipboard()->setImage(picture);
    QVERIFY(f_->Actions().Trigger("acPasteToImageEditor"));
    // Two entries: the program name, then the one argument, the path of the written picture.
    QCOMPARE(started.size(), 2);
    QCOMPARE(started[0], QString(kDefaultImageEditor));
    QImage written(started[1]);
    QVERIFY(SameImage(written, picture));

    // The setting names one program: spaces and shell characters are part
    // of its name, never interpreted.
    IniSettings ini(dir_.filePath("editor.ini").toStdString());
    ini.WriteString(kClipboardSection, kImageEditorKey, "my editor; touch /tmp/x");
    // The frame reads the editor name from this file only while it is set; it is unset right after
    // the command so later tests see no settings.
    SetSettings(&ini);
    started.clear();
    QVERIFY(f_->Actions().Trigger("acPasteToImageEditor"));
    SetSettings(nullptr);
    QCOMPARE(started.size(), 2);
    QCOMPARE(started[0], QString("my editor; touch /tmp/x"));

    // A program that cannot start is reported; the temporary files go at exit.
    f_->Edit().StartProgram = [](const QString&, const QStringList&) { return false; };
    QVERIFY(f_->Actions().Trigger("acPasteToImageEditor"));
    QCOMPARE(dialogs_.Errors.size(), 1);
    // started still holds the path from the run with the named program, because the failing
    // starter records nothing.
    const QString file = started[1];
    QVERIFY(QFile::exists(file));
    // In a private folder named after this process: a run that is killed
    // leaves it to the next start's sweep.
    const QFileInfo folder(QFileInfo(file).path());
    QVERIFY2(folder.fileName().startsWith(
                 QString("tollvane-%1-").arg(QCoreApplication::applicationPid())),
             qPrintable(folder.filePath()));
    // Neither group nor others may read the folder.
    QCOMPARE(folder.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // Destroying the form must delete the file and its folder.
    form_.reset();
    f_ = nullptr;
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFileInfo::exists(folder.filePath()));
    // Builds a new form so that cleanup and the rest of the run have a frame again.
    init();
  }

  void UndoAndRedoThroughActionsAndKeys() {
    // Both layers share one name, so undo has to find the edited layer by itself, not by its name.
    auto a = SolidLayer("same", 4, 4, 0, 0, RGBColor(255, 0, 0));
    auto b = SolidLayer("same", 4, 4, 10, 0, RGBColor(0, 0, 255));
    SetLayers({&a, &b});
    QVERIFY(!f_->Actions().Get("acUndo")->isEnabled());
    TRasImage& lower = *f_->Layers()[1];
    EditorContext& ctx = *f_;
    // The copy is taken before the edit; undo brings back blue at (1,1), redo the black.
    ctx.SaveUndo(&lower);
    lower.Image->Assign(*SolidLayer("edit", 4, 4, 0, 0, clBlack)->Image);  // the edit
    // The undo action is enabled only after the states are refreshed.
    f_->Actions().RefreshStates();
    QVERIFY(f_->Actions().Get("acUndo")->isEnabled());

    const auto colour = [](const TRasImage& l) {
      return PixelToColor(testing::PixelAt(*l.Image, 1, 1));
    };
    // Ctrl+U undoes and Ctrl+Y redoes.
    QTest::keyClick(f_->MainBox(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(colour(lower), RGBColor(0, 0, 255));
    QCOMPARE(colour(*f_->Layers()[0]), RGBColor(255, 0, 0));  // same name, left alone
    QTest::keyClick(f_->MainBox(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(colour(lower), RGBColor(0, 0, 0));
    // Ctrl+Z is plain Undo: a second one has nothing more to take back.
    QTest::keyClick(f_->MainBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(colour(lower), RGBColor(0, 0, 255));
    QVERIFY(f_->Edit().Hist().CanRedo());
    // One edit gives one undo step, so this second Ctrl+Z leaves the black-free blue as it is.
    QTest::keyClick(f_->MainBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(colour(lower), RGBColor(0, 0, 255));
    // Ctrl+Shift+Z redoes.
    QTest::keyClick(f_->MainBox(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(colour(lower), RGBColor(0, 0, 0));
    // The layer is gone: nothing happens.
    f_->Layers().pop_back();
    f_->LayersChanged();
    QVERIFY(f_->Actions().Trigger("acUndo"));
    QCOMPARE(f_->Layers().size(), size_t(1));
    QCOMPARE(colour(*f_->Layers()[0]), RGBColor(255, 0, 0));
  }

  // Clear Image keeps an undo copy; Close All ends the undo state with the
  // project, so a later Undo cannot write old pixels into a new layer.
  void ClearImageIsUndoneAndCloseAllForgetsTheCopy() {
    auto a = SolidLayer("a", 4, 4, 0, 0, RGBColor(255, 0, 0));
    SetLayers({&a});
    f_->SetActiveLayer(0);
    const auto colour = [](const TRasImage& l) {
      return PixelToColor(testing::PixelAt(*l.Image, 1, 1));
    };
    QVERIFY(f_->Actions().Trigger("acClearImage"));
    QVERIFY(colour(*f_->Layers()[0]) != RGBColor(255, 0, 0));
    QVERIFY(f_->Actions().Trigger("acUndo"));
    QCOMPARE(colour(*f_->Layers()[0]), RGBColor(255, 0, 0));
    // Answers the three-way question from Close All; the comment on the value tells which choice
    // it picks.
    dialogs_.Threes.push_back(1);  // Discard the changes
    QVERIFY(f_->Actions().Trigger("acCloseAll"));
    QVERIFY(f_->Layers().empty());
    QVERIFY(!f_->Edit().Hist().CanUndo());
  }

  void HelpOpensTheGuideBesideTheProgram() {
    // The guide is looked for in the folder of this program path, here the temporary directory.
    SetExecutablePathForTesting(dir_.filePath("tollvane").toStdString());
    QDesktopServices::setUrlHandler("file", this, "OpenUrl");
    QVERIFY(f_->Actions().Trigger("acHelp"));
    // With no guide there, one error is shown and no URL is opened.
    QCOMPARE(dialogs_.Errors.size(), 1);  // not installed: said so
    QVERIFY(opened_.isEmpty());
    // An empty file is enough for the guide to count as installed.
    QFile guide(dir_.filePath("Tollvane.htm"));
    QVERIFY(guide.open(QIODevice::WriteOnly));
    guide.close();
    QVERIFY(f_->Actions().Trigger("acHelp"));
    QDesktopServices::unsetUrlHandler("file");
    SetExecutablePathForTesting("");
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(dir_.filePath("Tollvane.htm"))});
    // With the test path reset, the guide path is the real program folder plus the file name.
    QCOMPARE(HelpDocumentPath(), QString::fromStdString(AppPath()) + "Tollvane.htm");
  }

  void DebugKeySequence() {
    auto* bar = f_->findChild<QToolBar*>("ctrbarRas");
    QVERIFY(bar);
    f_->SetDebugMode(false);
    bool reported = false;
    // Holds the last state the frame reported.
    f_->Edit().OnDebugModeChanged = [&](bool on) { reported = on; };
    QWidget* w = f_->MainBox();
    constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Keys {
      const char* label;
      QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
      bool toggles;
    };
    // Ctrl+Q quits (main form test): the sequence starts with Ctrl+Shift+Q.
    const Keys cases[] = {
        {"Ctrl+Shift+Q J K", {{Qt::Key_Q, ctrlShift}, {Qt::Key_J, ctrl}, {Qt::Key_K, ctrl}}, true},
        {"X between",
         {{Qt::Key_Q, ctrlShift}, {Qt::Key_X, {}}, {Qt::Key_J, ctrl}, {Qt::Key_K, ctrl}},
         false},
        {"other Ctrl key between",
         {{Qt::Key_Q, ctrlShift}, {Qt::Key_B, ctrl}, {Qt::Key_J, ctrl}, {Qt::Key_K, ctrl}},
         false},
        {"wrong order", {{Qt::Key_J, ctrl}, {Qt::Key_Q, ctrlShift}, {Qt::Key_K, ctrl}}, false},
    };
    // Each case types its keys after a Semicolon; only the first case turns debug mode from off to
    // on, and the other three leave it on, which is why it is on after the loop.
    for (const Keys& c : cases) {
      const bool before = f_->DebugMode();
      QTest::keyClick(w, Qt::Key_Semicolon);  // empties the buffer
      for (const auto& [k, mods] : c.keys) QTest::keyClick(w, k, mods);
      QVERIFY2(f_->DebugMode() == (before != c.toggles), c.label);
    }
    QVERIFY(f_->DebugMode());
    QVERIFY(reported);
    QVERIFY(bar->isVisibleTo(form_.get()));
    // Esc leaves debug mode and hides the tool bar; the sequence turns it on
    // again, and typed once more turns it off.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!f_->DebugMode());
    QVERIFY(!bar->isVisibleTo(form_.get()));
    // Round 0 types Ctrl+Shift+Q, Ctrl+J, Ctrl+K and turns debug mode on; round 1 keeps Shift on J
    // and K and must still match, turning it off again.
    for (int round = 0; round < 2; ++round) {
      // The second time with Shift still held for J and K.
      QTest::keyClick(w, Qt::Key_Q, ctrlShift);
      for (Qt::Key k : {Qt::Key_J, Qt::Key_K}) QTest::keyClick(w, k, round == 0 ? ctrl : ctrlShift);
      QCOMPARE(f_->DebugMode(), round == 0);
      QCOMPARE(bar->isVisibleTo(form_.get()), round == 0);
    }
  }
};

// Creates the application and runs each private slot in turn, with init before and cleanup after
// each test.
QTEST_MAIN(EditCommandsTest)
#include "edit_commands_test.moc"
