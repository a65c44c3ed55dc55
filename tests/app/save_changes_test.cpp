// The user's work is kept and what is shown is what is written: the
// modified mark in the title, the Save / Discard / Cancel question before the
// project goes, Replace / Add / Cancel on opening, Save and Save As, the work
// canvas after the loading commands, Export / Print / Copy of the whole
// picture, files from the command line that cannot be read, and the recent
// files list.
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QtTest>

#include "app/context/editor_actions.h"
#include "app/frame/frame_print.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/print/ras_printer.h"
#include "app/startup.h"
#include "app/widgets/thumb_list_frame.h"
#include "app_test_support.h"
#include "model/batch/command_line.h"
#include "model/codecs/raster_manager.h"
#include "model/document/file_commands.h"
#include "model/document/ras_image_manager.h"
#include "model/project/riz_password.h"

using namespace tv;
using namespace tv::app;

namespace {

QString Names(const TRasImageList& list) {
  QStringList s;
  for (const auto& l : list) s << QString::fromStdString(l->Name);
  return s.join(",");
}

constexpr int kSave = 0, kDiscard = 1, kCancel = 2;     // Save / Discard / Cancel
constexpr int kReplace = 0, kAdd = 1, kCancelOpen = 2;  // Replace / Add / Cancel

// Takes the picture the print command hands over and prints nothing.
class CapturePrint : public PrintQuestions {
 public:
  Bitmap Seen;
  QString File;
  bool ChoosePrinter(QPrinter& printer) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(File);
    return true;
  }
  bool Preview(const Bitmap& picture, const PrintPage&, PrintChoice&) override {
    Seen = picture;
    return false;
  }
};

}  // namespace

class SaveChangesTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  testing::ScriptedDialogs dialogs_;

  QString Path(const char* name) const { return dir_.filePath(name); }
  std::string SPath(const char* name) const { return Path(name).toStdString(); }

  // A form started as the program starts it, with `args` on the command line
  // (none: the sample project opens).
  void MakeForm(const std::vector<std::string>& args = {}) {
    if (form_) form_->ConfirmClose = false;
    form_.reset();
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    f_->SetDialogs(&dialogs_);
    FrameStartup s;
    s.SamplePath = sample_;
    s.Args = args;
    s.RunCommandLine = &tv::RunCommandLine;
    StartFrame(*f_, s);
    f_->Files().RecentFiles.clear();
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  // A change the user made: the top layer's opacity.
  void Touch() { f_->Doc().SetOpacity(0, 77); }

  // Read by a manager of its own: the editor's status bar stays as it was.
  static TRasImageList Read(const std::string& path) {
    TRasImageList back;
    TRasImageManager().LoadProject(path, back);
    return back;
  }

 private slots:
  void initTestCase() {
    sample_ = testing::WriteSampleProject(dir_);
    QVERIFY(!sample_.empty());
    QVERIFY(QFile::copy(QString::fromStdString(sample_), Path("evening.ris")));
    Bitmap photo(40, 30);
    testing::FillGradient(photo, 0x112233);
    QVERIFY(SaveRaster(SPath("photo.bmp"), photo));
    // A damaged project: its first 200 bytes.
    QFile whole(QString::fromStdString(sample_));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile cut(Path("damaged.ris"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(200));
  }
  void init() {
    dialogs_ = {};
    SetRizPassword("");
    MakeForm();
  }
  void cleanup() {
    QVERIFY2(dialogs_.Unexpected.isEmpty(), qPrintable(dialogs_.Unexpected.join("; ")));
    if (form_) form_->ConfirmClose = false;
    form_.reset();
    f_ = nullptr;
    SetRizPassword("");
    SetPrintQuestions(nullptr);
  }

  // Every kind of change marks the project; loading and saving clear the
  // mark; the title follows the document.
  void TitleFollowsTheModifiedState_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("layers") << 0;
    QTest::newRow("pixels") << 1;
    QTest::newRow("properties") << 2;
    QTest::newRow("canvas") << 3;
    QTest::newRow("active layer only") << 4;
    QTest::newRow("layers panel check box") << 5;
  }
  void TitleFollowsTheModifiedState() {
    QFETCH(int, change);
    QCOMPARE(form_->windowTitle(), QString("Untitled \u2013 Tollvane"));
    QVERIFY(!f_->Doc().Modified());
    switch (change) {
      case 0:
        f_->Doc().RemoveLayer(0);
        break;
      case 1:
        f_->Doc().LayerPixelsChanged(1);
        break;
      case 2:
        f_->Doc().SetVisible(2, false);
        break;
      case 3:
        f_->SetWorkCanvas({123, 45});
        break;
      case 4:
        f_->SetActiveLayer(2);  // looking at another layer changes nothing
        break;
      case 5:  // the panel sets the flag, then says so
        f_->Layers()[1]->Visible = false;
        f_->LayersPanel()->OnClickCheck(f_->LayersPanel());
        break;
    }
    const bool changed = change != 4;
    QCOMPARE(f_->Doc().Modified(), changed);
    QCOMPARE(form_->windowTitle(),
             changed ? QString("Untitled* \u2013 Tollvane") : QString("Untitled \u2013 Tollvane"));
    dialogs_.SaveFiles.push_back(Path("title.ris"));
    QVERIFY(f_->SaveProject(false));
    QCOMPARE(form_->windowTitle(), QString("title.ris \u2013 Tollvane"));
    Touch();
    QCOMPARE(form_->windowTitle(), QString("title.ris* \u2013 Tollvane"));
    // Opened alone (replacing): the file, unchanged.
    dialogs_.OpenFiles.push_back({Path("evening.ris")});
    dialogs_.Threes = {kReplace, kDiscard};
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(form_->windowTitle(), QString("evening.ris \u2013 Tollvane"));
    QVERIFY(!f_->Doc().Modified());
  }

  // Closing asks only about unsaved work, once; Cancel, a cancelled save
  // dialog and a failed save keep the window and the project.
  void ClosingKeepsUnsavedWork_data() {
    QTest::addColumn<bool>("touched");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAs");  // the save dialog's answer
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing changed: no question") << false << -1 << QString() << true;
    QTest::newRow("discard") << true << kDiscard << QString() << true;
    QTest::newRow("cancel") << true << kCancel << QString() << false;
    QTest::newRow("save, dialog cancelled") << true << kSave << QString("") << false;
    QTest::newRow("save fails") << true << kSave << QString("photo.bmp/x.ris") << false;
    QTest::newRow("save") << true << kSave << QString("closing.ris") << true;
  }
  void ClosingKeepsUnsavedWork() {
    QFETCH(bool, touched);
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, closes);
    if (touched) Touch();
    form_->ConfirmClose = true;
    if (answer >= 0) dialogs_.Threes.push_back(answer);
    if (answer == kSave)
      dialogs_.SaveFiles.push_back(saveAs.isEmpty() ? saveAs : dir_.filePath(saveAs));
    f_->Actions().Trigger("acExit");
    QCOMPARE(dialogs_.Questions.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) QCOMPARE(dialogs_.Questions[0], QString("Save changes to \"Untitled\"?"));
    QCOMPARE(form_->isVisible(), !closes);
    QCOMPARE(dialogs_.Errors.size(), saveAs.contains("/") ? 1 : 0);
    if (!closes) {
      QCOMPARE(Names(f_->Layers()), QString("top,masked,bottom"));
      QCOMPARE(f_->Layers()[0]->Alpha, uint8_t{77});
      QVERIFY(f_->Doc().Modified());
    }
    if (saveAs == "closing.ris") {
      TRasImageList back = Read(SPath("closing.ris"));
      QCOMPARE(Names(back), QString("top,masked,bottom"));
      QCOMPARE(back[0]->Alpha, uint8_t{77});
      TRasImageManager().FreeImageList(back);
    }
    form_->ConfirmClose = false;
  }

  // New Project, Open Project (Replace) and Close All ask the same question
  // before the project goes, and only when it changed.
  void CommandsAskBeforeTheProjectGoes_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goes");
    for (const char* c : {"acNewProject", "acOpenProject", "acCloseAll"}) {
      QTest::addRow("%s, cancel", c) << QString(c) << kCancel << false;
      QTest::addRow("%s, save dialog cancelled", c) << QString(c) << kSave << false;
      QTest::addRow("%s, discard", c) << QString(c) << kDiscard << true;
      QTest::addRow("%s, unchanged", c) << QString(c) << -1 << true;
    }
  }
  void CommandsAskBeforeTheProjectGoes() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, goes);
    if (answer >= 0) Touch();
    if (command == "acOpenProject") {
      dialogs_.OpenFiles.push_back({Path("photo.bmp")});  // no project: nothing loads
      dialogs_.Threes.push_back(kReplace);
    }
    if (answer >= 0) dialogs_.Threes.push_back(answer);
    if (answer == kSave) dialogs_.SaveFiles.push_back(QString());
    if (command == "acNewProject" && goes) dialogs_.TwoValues.push_back(std::nullopt);
    QVERIFY(f_->Actions().Trigger(command.toLatin1().constData()));
    QVERIFY(dialogs_.Threes.empty());
    if (goes) {
      QVERIFY(f_->Layers().empty());
      QVERIFY(!f_->Doc().Modified());
    } else {
      QCOMPARE(Names(f_->Layers()), QString("top,masked,bottom"));
      QCOMPARE(f_->Layers()[0]->Alpha, uint8_t{77});
      QVERIFY(f_->Doc().Modified());
    }
  }

  // Opening into a project asks Replace / Add / Cancel; Add keeps the
  // present layers above the loaded ones.
  void OpenAsksReplaceAddOrCancel_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("names");
    for (const char* c : {"acOpenProject", "acOpenImageFile"}) {
      QTest::addRow("%s, replace", c) << QString(c) << kReplace << "top,masked,bottom";
      QTest::addRow("%s, add", c) << QString(c) << kAdd << "top,bottom,top,masked,bottom";
      QTest::addRow("%s, cancel", c) << QString(c) << kCancelOpen << "top,masked,bottom";
    }
  }
  void OpenAsksReplaceAddOrCancel() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(QString, names);
    f_->Doc().RemoveLayer(1);  // unsaved: Replace asks about it
    dialogs_.OpenFiles.push_back({Path("evening.ris")});
    dialogs_.Threes.push_back(answer);
    if (answer == kReplace) dialogs_.Threes.push_back(kDiscard);
    QVERIFY(f_->Actions().Trigger(command.toLatin1().constData()));
    QVERIFY(dialogs_.Threes.empty());
    QVERIFY(dialogs_.Questions[0].startsWith("Replace the current project with [ evening.ris ]"));
    QCOMPARE(Names(f_->Layers()), answer == kCancelOpen ? QString("top,bottom") : names);
    QCOMPARE(f_->Doc().FileName(), answer == kReplace ? SPath("evening.ris") : std::string());
    QCOMPARE(f_->Doc().Modified(), answer != kReplace);
  }

  // Save writes the project's own file without asking; Save As asks; a
  // ".riz" opened with another password is written back with it. No box
  // after a save that worked; the status bar says it.
  void SaveWritesTheProjectsOwnFile() {
    QCOMPARE(f_->Actions().Get("acSaveProject")->shortcut(), QKeySequence("Ctrl+S"));
    QCOMPARE(f_->Actions().Get("acSaveProjectAs")->shortcut(), QKeySequence("Ctrl+Shift+S"));
    QVERIFY(QFile::copy(Path("evening.ris"), Path("own.ris")));
    dialogs_.OpenFiles.push_back({Path("own.ris")});
    dialogs_.Threes.push_back(kReplace);
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    f_->Doc().RemoveLayer(0);
    QVERIFY(f_->Actions().Trigger("acSaveProject"));  // no dialog answer queued: none asked
    TRasImageList back = Read(SPath("own.ris"));
    QCOMPARE(Names(back), QString("masked,bottom"));
    TRasImageManager().FreeImageList(back);
    QVERIFY(!f_->Doc().Modified());
    QVERIFY(dialogs_.Messages.isEmpty());
    QVERIFY2(f_->StatusText(2).contains("own.ris"), qPrintable(f_->StatusText(2)));
    // Save As: a new name, which the project takes.
    dialogs_.SaveFiles.push_back(Path("other.riz"));
    QVERIFY(f_->Actions().Trigger("acSaveProjectAs"));
    QCOMPARE(f_->Doc().FileName(), SPath("other.riz"));
    QCOMPARE(f_->Files().RecentFiles.front(), SPath("other.riz"));

    // A ".riz" of another password, opened with it, keeps it.
    SetRizPassword("their-secret");
    QVERIFY(f_->Manager().SaveRiz(SPath("theirs.riz"), f_->Layers(), 0));
    SetRizPassword("");
    dialogs_.OpenFiles.push_back({Path("theirs.riz")});
    dialogs_.Threes.push_back(kReplace);
    dialogs_.Texts.push_back(QString("their-secret"));
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(f_->Doc().FileName(), SPath("theirs.riz"));
    Touch();
    QVERIFY(f_->Actions().Trigger("acSaveProject"));
    QVERIFY(dialogs_.Errors.isEmpty());
    TRasImageManager unasked;  // no password question: only the session's password
    TRasImageList plain;
    QVERIFY(!unasked.LoadRiz(SPath("theirs.riz"), plain));
    SetRizPassword("their-secret");
    QVERIFY(unasked.LoadRiz(SPath("theirs.riz"), plain));
    QCOMPARE(plain[0]->Alpha, uint8_t{77});
    unasked.FreeImageList(plain);
    // A save that fails keeps its message box and the mark.
    f_->Doc().MarkSaved(SPath("photo.bmp") + "/inside.ris");
    f_->Doc().SetOpacity(0, 78);
    QVERIFY(f_->Actions().Trigger("acSaveProject"));
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY(f_->Doc().Modified());
  }

  // The loading commands and Close All size the canvas as a new project's:
  // the bounds of its layers (0 x 0 without any); adding keeps the canvas.
  void CanvasFollowsTheProject_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("open, replace") << "acOpenProject" << false << 500 << 400;
    QTest::newRow("open, add") << "add" << false << 123 << 45;
    QTest::newRow("open image file, replace") << "acOpenImageFile" << false << 500 << 400;
    QTest::newRow("import after close all") << "acImportRaster" << true << 40 << 30;
    QTest::newRow("paste after close all") << "acPaste" << true << 40 << 30;
    QTest::newRow("close all") << "" << true << 0 << 0;
  }
  void CanvasFollowsTheProject() {
    QFETCH(QString, command);
    QFETCH(bool, closeFirst);
    QFETCH(int, width);
    QFETCH(int, height);
    f_->SetWorkCanvas({123, 45});
    if (closeFirst) {
      dialogs_.Threes.push_back(kDiscard);
      QVERIFY(f_->Actions().Trigger("acCloseAll"));
    }
    if (command == "acOpenProject" || command == "acOpenImageFile" || command == "add") {
      dialogs_.OpenFiles.push_back({Path("evening.ris")});
      dialogs_.Threes.push_back(command == "add" ? kAdd : kReplace);
      if (command != "add") dialogs_.Threes.push_back(kDiscard);
      QVERIFY(f_->Actions().Trigger(command == "add" ? "acOpenProject"
                                                     : command.toLatin1().constData()));
    } else if (command == "acImportRaster") {
      dialogs_.OpenFiles.push_back({Path("photo.bmp")});
      QVERIFY(f_->Actions().Trigger("acImportRaster"));
    } else if (command == "acPaste") {
      QImage image(40, 30, QImage::Format_RGB32);
      image.fill(Qt::red);
      QGuiApplication::clipboard()->setImage(image);
      QVERIFY(f_->Actions().Trigger("acPaste"));
    }
    QCOMPARE(f_->WorkCanvas().wWidth, width);
    QCOMPARE(f_->WorkCanvas().wHeight, height);
  }

  // Export, Print and Copy take every visible layer also while the Active
  // Layer page shows (a tool switched to it); the active layer alone has its
  // own commands.
  void OutputTakesTheWholePicture() {
    f_->SetActiveLayer(0);  // "top", 120 x 80
    f_->SetCurrentPage(kPageActiveLayer);
    f_->SetActiveTab(0);
    Bitmap whole;
    {
      PageState s;
      s.WorkCanvas = {500, 400};
      s.CanvasFillColor = f_->CanvasFillColor();
      QVERIFY(tv::RenderCurrentPage(f_->Layers(), s, whole));
    }
    dialogs_.SaveFiles.push_back(Path("whole.bmp"));
    QVERIFY(f_->Actions().Trigger("acExportRaster"));
    Bitmap back;
    QVERIFY(LoadRaster(SPath("whole.bmp"), back));
    QCOMPARE(testing::CountDifferences(back, whole), 0L);
    dialogs_.SaveFiles.push_back(Path("layer.bmp"));
    QVERIFY(f_->Actions().Trigger("acExportActiveLayer"));
    QVERIFY(LoadRaster(SPath("layer.bmp"), back));
    QCOMPARE(back.Width(), 120);
    QCOMPARE(back.Height(), 80);

    QVERIFY(f_->Actions().Trigger("acCopy"));
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(500, 400));

    CapturePrint print;
    print.File = Path("print.pdf");
    SetPrintQuestions(&print);
    QVERIFY(f_->Actions().Trigger("Print1"));
    SetPrintQuestions(nullptr);
    QCOMPARE(testing::CountDifferences(print.Seen, whole), 0L);
  }

  // A file named on the command line that cannot be read is said, and the
  // editor stays empty instead of showing the sample; a ".riz" of another
  // password is asked for as from the menu.
  void CommandLineFileThatCannotBeRead_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");  // typed at the question; empty: none asked
    QTest::addColumn<bool>("opens");
    QTest::newRow("riz of another password, cancelled") << "theirs.riz"
                                                        << "-" << false;
    QTest::newRow("riz of another password, given") << "theirs.riz"
                                                    << "their-secret" << true;
    QTest::newRow("renamed riz") << "renamed.ris"
                                 << "" << false;
    QTest::newRow("damaged project") << "damaged.ris"
                                     << "" << false;
    QTest::newRow("missing picture") << "missing.jpg"
                                     << "" << false;
  }
  void CommandLineFileThatCannotBeRead() {
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(bool, opens);
    SetRizPassword("their-secret");
    QVERIFY(f_->Manager().SaveRiz(SPath("theirs.riz"), f_->Layers(), 0));
    SetRizPassword("");
    QFile::remove(Path("renamed.ris"));
    QVERIFY(QFile::copy(Path("theirs.riz"), Path("renamed.ris")));
    dialogs_ = {};
    if (password == "-") {
      dialogs_.Texts.push_back(std::nullopt);
      dialogs_.Confirms.push_back(false);  // "continue extracting other files?"
    } else if (!password.isEmpty()) {
      dialogs_.Texts.push_back(password);
    }
    MakeForm({dir_.filePath(file).toStdString()});
    if (opens) {
      QVERIFY2(dialogs_.Errors.isEmpty(), qPrintable(dialogs_.Errors.join("\n")));
      QCOMPARE(Names(f_->Layers()), QString("top,masked,bottom"));
      QVERIFY(dialogs_.Errors.isEmpty());
      QCOMPARE(form_->windowTitle(), file + " \u2013 Tollvane");
    } else {
      QVERIFY(f_->Layers().empty());
      QCOMPARE(dialogs_.Errors.size(), 1);
      QVERIFY2(dialogs_.Errors[0].contains(file), qPrintable(dialogs_.Errors[0]));
    }
    QVERIFY2(dialogs_.Texts.empty() && dialogs_.Confirms.empty(),
             qPrintable(dialogs_.Questions.join("\n") + dialogs_.Errors.join("\n")));
  }

  // Only files that opened or were saved are offered again.
  void RecentFilesListOnlyWhatWorked() {
    dialogs_.OpenFiles.push_back({Path("damaged.ris")});
    dialogs_.Threes.push_back(kAdd);
    f_->Actions().Trigger("acOpenProject");
    dialogs_.OpenFiles.push_back({Path("damaged.ris")});  // not a picture either
    f_->Actions().Trigger("acImportRaster");
    dialogs_.OpenFiles.push_back({Path("damaged.ris")});
    dialogs_.Threes.push_back(kAdd);
    f_->Actions().Trigger("acOpenImageFile");
    QCOMPARE(dialogs_.Errors.size(), 3);
    QVERIFY(f_->Files().RecentFiles.empty());
    dialogs_.OpenFiles.push_back({Path("photo.bmp")});
    f_->Actions().Trigger("acImportRaster");
    dialogs_.SaveFiles.push_back(Path("kept.ris"));
    f_->Actions().Trigger("acSaveProjectAs");
    QCOMPARE(f_->Files().RecentFiles,
             (std::vector<std::string>{SPath("kept.ris"), SPath("photo.bmp")}));
  }
};

QTEST_MAIN(SaveChangesTest)
#include "save_changes_test.moc"
