// The main form: the menu's check marks, full
// view, the Help items that need a setting or a file, the debug menu's demo
// files, the progress window during long reads, and Share with the current
// page's picture.
#include "app/main_form.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

#include "app/context/editor_actions.h"
#include "app/dialogs/progress_dialog.h"
#include "app/frame/frame_edit.h"
#include "app/frame/ras_frame.h"
#include "app/services/help_commands.h"
#include "app/services/mail_share.h"
#include "app/services/shell_services.h"
#include "app/startup.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app_test_support.h"
#include "engine/settings_store.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"

using namespace tv;
using namespace tv::app;

namespace {

// Keeps the questions asked, in order.
class RecordingDialogs : public testing::ScriptedDialogs {
 public:
  QStringList Questions;
  bool Confirm(const QString& title, const QString& question) override {
    Questions << question;
    return ScriptedDialogs::Confirm(title, question);
  }
};

QString Names(const TRasImageList& list) {
  QStringList s;
  for (const auto& l : list) s << QString::fromStdString(l->Name);
  return s.join(",");
}

// Counts show and paint events of a widget.
class EventCounter : public QObject {
 public:
  int Shows = 0, Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++Shows;
    if (e->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  RecordingDialogs dialogs_;
  QList<QUrl> opened_;
  std::unique_ptr<IniSettings> settings_;  // outlives the forms that write to it

  // A settings file of the test's own, installed for the next form.
  IniSettings& InstallSettings(const char* name) {
    settings_ = std::make_unique<IniSettings>(Path(name).toStdString());
    SetSettings(settings_.get());
    return *settings_;
  }

  QString Path(const char* name) const { return dir_.filePath(name); }

  // A fresh form over the settings installed now (the maker's settings are
  // read when the form is made).
  void MakeForm() {
    if (form_) form_->ConfirmClose = false;
    form_.reset();
    dialogs_ = {};
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    form_->Shell()->OpenUrl = [this](const QUrl& u) { opened_ << u; };
    f_ = form_->RasFrame();
    FrameStartup s;
    s.SamplePath = sample_;
    StartFrame(*f_, s);
    f_->SetDialogs(&dialogs_);
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  QAction* Act(const char* id) const { return f_->Actions().Get(id); }

 private slots:
  void initTestCase() {
    sample_ = testing::WriteSampleProject(dir_);
    QVERIFY(!sample_.empty());
  }
  void init() {
    opened_.clear();
    MakeForm();
  }
  void cleanup() {
    QVERIFY2(dialogs_.Unexpected.isEmpty(), qPrintable(dialogs_.Unexpected.join("; ")));
    if (form_) form_->ConfirmClose = false;
    form_.reset();
    f_ = nullptr;
    SetSettings(nullptr);
    settings_.reset();
    SetExecutablePathForTesting("");
  }

  // Opening a menu sets its check marks from the frame, whoever changed
  // the state; a disabled Mono Color follows an empty brush.
  void CheckMarksFollowTheState() {
    const auto open = [](QMenu* m) { emit m->aboutToShow(); };
    // Mono Color works before any paint tool built the brush.
    QVERIFY(f_->Tools().Settings().Brush.Empty());
    f_->Tools().Settings().Brush.MonoColor = false;
    QVERIFY(f_->Actions().Trigger("acMonoColor"));
    QVERIFY(f_->Tools().Settings().Brush.MonoColor);
    for (bool on : {false, true}) {
      f_->SetAlphaOn(on);
      f_->SetShowActLyrFrame(!on);
      f_->SetRightPanelVisible(on);
      f_->SetDarkOutside(on);
      open(form_->mnuDisplay);
      QCOMPARE(Act("acAlphaOn")->isChecked(), on);
      QCOMPARE(Act("acActLyrFrame")->isChecked(), !on);
      QCOMPARE(Act("acRightPanel")->isChecked(), on);
      QCOMPARE(Act("acDarkOutside")->isChecked(), on);
      QVERIFY(form_->mnuDisplay->actions().contains(Act("acRightPanel")));

      f_->Tools().Settings().Brush.MonoColor = on;
      open(form_->mnuBrush);
      QVERIFY(form_->mnuBrush->actions().contains(Act("acMonoColor")));
      QCOMPARE(Act("acMonoColor")->isChecked(), on);
    }
    // The item switches the mode, and the mark follows.
    QVERIFY(f_->Actions().Trigger("acMonoColor"));
    QVERIFY(!f_->Tools().Settings().Brush.MonoColor);
    QVERIFY(!Act("acMonoColor")->isChecked());
    // Fore Color goes to the brush's fore colour.
    dialogs_.Colors.push_back(TColor(0x0000FF));
    QVERIFY(f_->Actions().Trigger("acForeColor"));
    QCOMPARE(f_->ToolSettings().ForeColor, TColor(0x0000FF));
  }

  // The hint of the item under the pointer shows in status panel 0, from
  // the menus and from the frame's own buttons alike.
  void HintsGoToTheFirstStatusPanel() {
    Act("acCharity")->showStatusText(form_->menuBar());
    QCOMPARE(f_->StatusText(0), Act("acCharity")->statusTip());
    Act("acZoomIn")->showStatusText(f_->MainBox());
    QCOMPARE(f_->StatusText(0), QString("Zoom In"));
  }

  // Every menu and every command in the menu bar carries a name the
  // language files can key on (the lists of files and brushes excepted:
  // their captions are names, not texts).
  void MenuItemsCarryNames() {
    const QStringList lists{"mnuRecent", "mnuBrushes", "mnuTutorials"};
    std::vector<QMenu*> todo;
    for (QAction* a : form_->menuBar()->actions()) todo.push_back(a->menu());
    int seen = 0;
    while (!todo.empty()) {
      QMenu* m = todo.back();
      todo.pop_back();
      QVERIFY2(!m->objectName().isEmpty(), qPrintable(m->title()));
      if (lists.contains(m->objectName())) continue;
      for (QAction* a : m->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu()) {
          todo.push_back(a->menu());
          continue;
        }
        QVERIFY2(!a->objectName().isEmpty(), qPrintable(m->title() + " > " + a->text()));
        ++seen;
      }
    }
    QVERIFY(seen > 50);  // the walk reached the submenus
  }

  // F11 hides menu, tool bar, tools and right panel; F11 again brings back
  // what was shown before. Ctrl+L shows and hides the right panel.
  void F11TogglesFullViewAndBack() {
    auto* bar = f_->findChild<QToolBar*>("ctrbarRas");
    auto* tools = f_->findChild<QToolBar*>("tlbarTools");
    QVERIFY(bar && tools);
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    const int width = f_->MainBox()->width();
    QTest::keyClick(f_->MainBox(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!f_->RightPanelVisible());
    QTest::keyClick(f_->MainBox(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(f_->RightPanelVisible());

    for (bool panelBefore : {true, false}) {
      f_->SetRightPanelVisible(panelBefore);
      QTest::keyClick(f_->MainBox(), Qt::Key_F11);
      QVERIFY(f_->FullView());
      QVERIFY(form_->menuBar()->isHidden());
      QVERIFY(bar->isHidden());
      QVERIFY(tools->isHidden());
      QVERIFY(!f_->RightPanelVisible());
      QVERIFY(!f_->Locked());
      QTRY_VERIFY(f_->MainBox()->width() > width);
      QTest::keyClick(f_->MainBox(), Qt::Key_F11);
      QVERIFY(!f_->FullView());
      QVERIFY(!form_->menuBar()->isHidden());
      QVERIFY(!bar->isHidden());
      QVERIFY(!tools->isHidden());
      QCOMPARE(f_->RightPanelVisible(), panelBefore);
    }
  }

  // Items that need a setting or a file are disabled while it is missing,
  // with a tool tip that says which; set, they work.
  void HelpItemsNeedTheirSettings() {
    emit form_->mnuHelp->aboutToShow();
    const std::pair<const char*, const char*> needs[] = {{"acCharity", "Charity.html"},
                                                         {"acEmailMe", "ContactAddress"},
                                                         {"acJoinMailingList", "ContactAddress"},
                                                         {"acShareArtWork", "ContactAddress"},
                                                         {"acHomeWeb", "WebAddress"}};
    for (const auto& [id, why] : needs) {
      QVERIFY2(!Act(id)->isEnabled(), id);
      QVERIFY2(Act(id)->toolTip().contains(why), qPrintable(Act(id)->toolTip()));
    }
    // About without settings: the default credits, "\n" making two lines.
    QVERIFY(f_->Actions().Trigger("acAbout"));
    QVERIFY2(
        dialogs_.Messages.value(0).endsWith(
            QString(
                "\n\nA layered raster image compositor.\nCopyright (C) the Tollvane authors, %1")
                .arg(QDate::currentDate().year())),
        qPrintable(dialogs_.Messages.value(0)));
    QVERIFY(form_->mnuHelp->toolTipsVisible());
    QVERIFY(form_->mnuFile->toolTipsVisible());
    QVERIFY(form_->mnuHelp->actions().contains(Act("acHomeWeb")));

    // The page installed beside the program: Charity opens it.
    SetExecutablePathForTesting(Path("tollvane").toStdString());
    QFile page(Path("Charity.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    emit form_->mnuHelp->aboutToShow();
    QVERIFY(Act("acCharity")->isEnabled());
    QVERIFY(f_->Actions().Trigger("acCharity"));
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(Path("Charity.html"))});

    // The maker's settings.
    IniSettings& ini = InstallSettings("maker.ini");
    ini.WriteString("Maker", "ContactAddress", "maker@example.org");
    ini.WriteString("Maker", "WebAddress", "https://example.org/home");
    ini.WriteString("Maker", "Credits", "Painted by hand,");
    MakeForm();
    emit form_->mnuHelp->aboutToShow();
    for (const auto& [id, why] : needs) QVERIFY2(Act(id)->isEnabled(), id);
    QVERIFY(f_->Actions().Trigger("acHomeWeb"));
    QCOMPARE(opened_.last(), QUrl("https://example.org/home"));
    QVERIFY(f_->Actions().Trigger("acAbout"));
    QCOMPARE(dialogs_.Messages.size(), 1);
    QCOMPARE(dialogs_.Messages[0],
             QString("About: %1 (%2)\n\nPainted by hand, %3")
                 .arg(QString::fromStdString(AppName()), QString::fromStdString(VersionString()))
                 .arg(QDate::currentDate().year()));
    QVERIFY(!VersionString().empty());
  }

  // At exit the form adds the sections nothing reads back.
  void InformationWrittenAtExit() {
    IniSettings& ini = InstallSettings("info.ini");
    ini.WriteString("Maker", "ContactName", "A. Maker");
    MakeForm();
    form_->WriteInformation(ini);
    QVERIFY(ini.Flush());
    IniSettings back(Path("info.ini").toStdString());
    QCOMPARE(back.ReadString("Application Info", "mApplicationName", ""), AppName());
    QCOMPARE(back.ReadString("Application Info", "mApplicationPath", ""), AppPath());
    QCOMPARE(back.ReadString("Maker", "ContactName", ""), std::string("A. Maker"));
    QVERIFY(back.HasKey("Maker", "ContactAddress"));
    const QDateTime written = QDateTime::fromString(
        QString::fromStdString(back.ReadString("Maker", "Date", "")), Qt::ISODate);
    QVERIFY(written.isValid());
    QVERIFY(qAbs(written.secsTo(QDateTime::currentDateTime())) < 60);
  }

  // A web address that is not http or https is refused, with the reason.
  void HomeWebTakesOnlyWebAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("ftp") << "ftp://example.org/" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("http") << "http://example.org/" << true;
  }
  void HomeWebTakesOnlyWebAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, enabled);
    IniSettings& ini = InstallSettings("web.ini");
    ini.WriteString("Maker", "WebAddress", address.toStdString());
    MakeForm();
    emit form_->mnuHelp->aboutToShow();
    QCOMPARE(Act("acHomeWeb")->isEnabled(), enabled);
    if (!enabled) QVERIFY(Act("acHomeWeb")->toolTip().contains("not an http or https address"));
  }

  // The debug menu appears with debug mode; Load Demo Files appends the
  // four pictures with their masks; a missing one is said, the rest load.
  void LoadDemoFiles() {
    const auto debugItem = [this] {
      return f_->FileMenu()->findChild<QMenu*>("mnuDebug")->menuAction();
    };
    f_->SetDebugMode(false);
    emit form_->mnuFile->aboutToShow();
    QVERIFY(!debugItem()->isVisible());
    QVERIFY(form_->mnuFile->actions().contains(debugItem()));
    f_->SetDebugMode(true);
    emit form_->mnuFile->aboutToShow();
    QVERIFY(debugItem()->isVisible());

    QDir().mkpath(Path("demo"));
    const auto write = [this](const char* name, int w, int h, TColor c) {
      Bitmap b(w, h);
      testing::FillGradient(b, c);
      return static_cast<bool>(SaveRaster(Path("demo/").toStdString() + name, b));
    };
    QVERIFY(write("01.jpg", 60, 40, 0x102030));
    QVERIFY(write("02.jpg", 50, 30, 0x203040));
    QVERIFY(write("03.jpg", 40, 40, 0x304050));
    QVERIFY(write("03Msk.jpg", 40, 40, 0x808080));
    QVERIFY(write("04.jpg", 30, 70, 0x405060));
    QVERIFY(write("04Msk.jpg", 30, 70, 0x202020));
    f_->Files().DemoFolder = Path("demo/").toStdString();
    f_->Manager().FreeImageList(f_->Layers());
    f_->LayersChanged();

    QVERIFY(f_->Actions().Trigger("acLoadDemoFiles"));
    QCOMPARE(Names(f_->Layers()), QString("01,02,03,04"));
    const TRasImageList& l = f_->Layers();
    QVERIFY(IsEmptyBitmap(l[0]->Mask.get()));
    QCOMPARE(testing::CountDifferences(*l[1]->Image, *l[1]->Mask), 0L);  // its own mask
    Bitmap mask3;
    QVERIFY(LoadRaster(Path("demo/03Msk.jpg").toStdString(), mask3));
    QCOMPARE(testing::CountDifferences(mask3, *l[2]->Mask), 0L);
    QVERIFY(!IsEmptyBitmap(l[3]->Mask.get()));
    QCOMPARE(f_->WorkCanvas(), (TWorkCanvas{60, 70}));
    // Settings > Canvas > Auto Canvas Size fits the canvas again.
    f_->SetWorkCanvas({5, 5});
    QVERIFY(f_->Actions().Trigger("acAutoCanvasSize"));
    QCOMPARE(f_->WorkCanvas(), (TWorkCanvas{60, 70}));
    QVERIFY(dialogs_.Errors.isEmpty());

    // Appended below what is there; a missing mask is reported.
    QVERIFY(QFile::remove(Path("demo/03Msk.jpg")));
    f_->Actions().Trigger("acLoadDemoFiles");
    QCOMPARE(Names(f_->Layers()), QString("01,02,03,04,01,02,03,04"));
    QVERIFY(IsEmptyBitmap(f_->Layers()[6]->Mask.get()));
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY2(dialogs_.Errors[0].contains("03Msk.jpg"), qPrintable(dialogs_.Errors[0]));
  }

  // Reading and writing a project show the progress window; the windows
  // repaint meanwhile while timers wait for the end of the read; the window
  // closes after a read that failed half way too.
  void ProgressWindowDuringLongReads() {
    TRasImageList many;
    for (int i = 0; i < 40; ++i)
      many.push_back(
          testing::MakeLayer(QString("L%1").arg(i).toStdString(), 64, 48, i * 10, i * 5, 0x102030));
    const std::string path = Path("many.ris").toStdString();
    QVERIFY(f_->Manager().SaveRis(path, many, 0));
    f_->Manager().FreeImageList(many);
    QFile whole(QString::fromStdString(path));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(Path("cut.ris"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() * 2 / 3));
    cut.close();

    TGProgressDlg dlg;
    EventCounter counter;
    dlg.installEventFilter(&counter);
    f_->BindManagerEvents(&dlg);
    bool timerFired = false, firedDuringRead = false;
    auto bound = f_->Manager().OnProgress;
    f_->Manager().OnProgress = [&](const std::string& c, const std::string& m, const std::string& s,
                                   uint8_t mp, uint8_t sp) {
      bound(c, m, s, mp, sp);
      firedDuringRead |= timerFired;
    };
    // A timer that is due before the read starts.
    QTimer::singleShot(1, this, [&] { timerFired = true; });
    QThread::msleep(20);

    dialogs_.OpenFiles.push_back({QString::fromStdString(path)});
    dialogs_.Threes.push_back(0);  // Replace the sample
    QVERIFY(f_->Actions().Trigger("acOpenProject"));
    QCOMPARE(f_->Layers().size(), size_t(40));
    QVERIFY(counter.Shows >= 1);
    QVERIFY(counter.Paints >= 1);
    QVERIFY(!firedDuringRead);
    QVERIFY(!dlg.isVisible());
    QVERIFY2(f_->StatusText(2).endsWith(" sec"), qPrintable(f_->StatusText(2)));
    QTRY_VERIFY(timerFired);

    counter.Shows = 0;
    dialogs_.SaveFiles.push_back(Path("again.ris"));
    QVERIFY(f_->Actions().Trigger("acSaveProjectAs"));
    QVERIFY(counter.Shows >= 1);
    QVERIFY(!dlg.isVisible());

    counter.Shows = 0;
    dialogs_.OpenFiles.push_back({Path("cut.ris")});
    dialogs_.Threes.push_back(0);
    f_->Actions().Trigger("acOpenProject");
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY(counter.Shows >= 1);
    QVERIFY(!dlg.isVisible());
    f_->UnbindManagerEvents();
  }

  // Share mails what the user is looking at: on the Active Layer page the
  // active layer alone, not the whole canvas.
  void ShareMailsTheCurrentPage() {
    IniSettings& ini = InstallSettings("share.ini");
    ini.WriteString("Maker", "ContactAddress", "maker@example.org");
    MakeForm();
    const QString copy = Path("shared.jpg"), args = Path("args.txt");
    QFile script(Path("fake-mail"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(
        QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n"
                "while [ $# -gt 0 ]; do [ \"$1\" = --attach ] && cp \"$2\" '%2'; shift; done\n")
            .arg(args, copy)
            .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    form_->Shell()->Mail().Program = script.fileName();
    QSignalSpy done(&form_->Shell()->Mail(), &TMailSender::Finished);

    f_->SetActiveLayer(0);
    f_->SetCurrentPage(kPageActiveLayer);
    QVERIFY(f_->Actions().Trigger("acShareArtWork"));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toInt(), 0);
    Bitmap sent;
    QVERIFY(LoadRaster(copy.toStdString(), sent));
    QCOMPARE(sent.Width(), f_->Layers()[0]->Image->Width());
    QCOMPARE(sent.Height(), f_->Layers()[0]->Image->Height());
    QFile a(args);
    QVERIFY(a.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(a.readAll());
    QVERIFY(text.contains("Thanks for sharing your artwork. I will put it on my web."));
    QVERIFY(text.trimmed().endsWith("maker@example.org"));
  }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
