// Mail through xdg-email (replaced by a recording script on PATH), the
// tutorials menu and the folder watch (the brush folder's own use of it is
// tested with the brush commands).
#include "app/services/shell_services.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/context/editor_actions.h"
#include "app/frame/ras_frame.h"
#include "app/services/folder_watch.h"
#include "app/services/mail_share.h"
#include "app/services/tutorials_menu.h"
#include "app_test_support.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"
#include "model/shell/news_file.h"

using namespace tv::app;

namespace {

// Creates the parent folders first, so callers can name nested paths such as "Basics/More/D.PDF"
// directly. A failed QVERIFY returns only from this helper, not from the calling test.
void WriteFile(const QString& path, const QByteArray& content = "x") {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(content);
}

// The menu as text: sub-menus as "Name[...]", items by caption.
QString MenuText(QMenu* m) {
  // Recurses into sub-menus, so a Basics sub-menu holding a More sub-menu with D, then item b,
  // then item a reads "Basics[More[D],b],a".
  QStringList parts;
  for (QAction* a : m->actions())
    parts << (a->menu() ? a->text() + "[" + MenuText(a->menu()) + "]" : a->text());
  return parts.join(',');
}

}  // namespace

// bin_ holds the fake xdg-email that initTestCase puts first on PATH, and record_ is the file
// where that script writes each argv, overwritten on every run.
class ShellServicesTest : public QObject {
  Q_OBJECT

  QTemporaryDir bin_;
  QString record_;

  // Runs one send through the fake xdg-email and returns its argv (one per line).
  QStringList SendAndRecord(const MailMessage& m, int exitCode, QStringList* failures,
                            const QString& temporary = {}) {
    // The child process inherits this variable and the script exits with it. The old record is
    // removed so that, if the client never runs, an empty list comes back instead of a stale argv.
    qputenv("FAKE_XDG_EXIT", QByteArray::number(exitCode));
    QFile::remove(record_);
    TMailSender sender;
    // Zero keeps the temporary attachment for no time after Finished; the short qWait below lets
    // that zero-delay removal run before callers check the file.
    sender.KeepTemporaryMs = 0;
    QSignalSpy finished(&sender, &TMailSender::Finished);
    connect(&sender, &TMailSender::Failed, this, [failures](const QString& t) { *failures << t; });
    sender.Send(m, temporary);
    // QVERIFY returns from the function it sits in, so it is wrapped in a void lambda here; a
    // timeout fails the test but still falls through to read the record.
    [&] { QVERIFY(finished.wait(10000)); }();
    QTest::qWait(20);  // the temporary file's zero-delay removal
    QFile f(record_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The script ends every argument with "\n<end>\n", so an argument with its own newline stays
    // whole. For argv a, b the text splits into "a", "b", "" and removeLast drops the trailing
    // empty entry.
    QStringList args = QString::fromUtf8(f.readAll()).split("\n<end>\n");
    args.removeLast();
    return args;
  }

 private slots:
  void initTestCase() {
    record_ = bin_.path() + "/argv.txt";
    // The script prints each argument. After "--attach" it copies the named file to attached.bin
    // and writes its octal mode to attached.mode. It exits with FAKE_XDG_EXIT, or 0 when that is
    // unset.
    const QString script = bin_.path() + "/xdg-email";
    // Records its argv, one argument per entry, and keeps a copy of the attachment.
    WriteFile(script,
              "#!/bin/sh\nprev=\nfor a in \"$@\"; do printf '%s\\n<end>\\n' \"$a\";"
              " [ \"$prev\" = --attach ] && cp \"$a\" \"" +
                  bin_.path().toUtf8() + "/attached.bin\" && stat -c %a \"$a\" > \"" +
                  bin_.path().toUtf8() +
                  "/attached.mode\";"
                  " prev=$a; done > \"" +
                  record_.toUtf8() + "\"\nexit ${FAKE_XDG_EXIT:-0}\n");
    // The owner execute bit is needed for the script to be run through PATH.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Prepended, so this fake is found before any real xdg-email.
    qputenv("PATH", bin_.path().toUtf8() + ":" + qgetenv("PATH"));
  }

  void MailArgumentsReachTheClientLiterally() {
    QTemporaryDir dir;
    const QString picture = dir.path() + "/tollvane.jpg";
    WriteFile(picture);
    MailMessage m;
    m.RecipientName = "Maker";
    m.RecipientAddress = "maker@example.test";
    m.Subject = "tollvane (1.2.0.0) \"quoted\" $(touch " + dir.path() + "/pwned) `id` ; rm -rf x";
    m.AttachmentPath = picture;
    QStringList failures;
    const QStringList args = SendAndRecord(m, 0, &failures, picture);
    // With no Body set, the sender supplies its own text. The address comes last, after all
    // options.
    QCOMPARE(args, (QStringList{"--utf8", "--subject", m.Subject, "--body",
                                "Please see the attached file.", "--attach", picture,
                                "maker@example.test"}));
    QVERIFY(failures.isEmpty());
    QVERIFY(!QFile::exists(dir.path() + "/pwned"));
    QVERIFY(!QFile::exists(picture));  // the temporary picture is gone afterwards
  }

  void MailWithoutRecipientOrWithAnOptionLikeOne() {
    // Both an empty address and one that starts with "--" are dropped, so argv ends after the body
    // and the address can never be read as an option.
    for (const QString& address : {QString(), QString("--attach=/etc/passwd")}) {
      MailMessage m;
      m.RecipientAddress = address;
      m.Subject = "s";
      m.Body = "b";
      QStringList failures;
      QCOMPARE(SendAndRecord(m, 0, &failures),
               (QStringList{"--utf8", "--subject", "s", "--body", "b"}));
    }
  }

  void MissingMailClientIsReported() {
    QTemporaryDir dir;
    const QString picture = dir.path() + "/p.jpg";
    WriteFile(picture);
    // The script's exit codes 3 and 4 are both reported with the same no-mail-client text.
    for (int code : {3, 4}) {
      QStringList failures;
      SendAndRecord({"", "a@example.test", "s", "b", ""}, code, &failures);
      QCOMPARE(failures, QStringList{kNoMailClientText});
    }
    // No xdg-email at all: reported, and the temporary file still goes.
    TMailSender sender;
    // A program path that cannot start takes the launch-failure path instead of an exit code.
    sender.Program = dir.path() + "/no-such-xdg-email";
    QStringList failures;
    connect(&sender, &TMailSender::Failed, this, [&failures](const QString& t) { failures << t; });
    QSignalSpy finished(&sender, &TMailSender::Finished);
    sender.Send({"", "a@example.test", "s", "", picture}, picture);
    // If Finished is emitted inside Send, before wait starts, the spy has already counted it, so a
    // count of one is accepted too.
    QVERIFY(finished.wait(10000) || finished.count() == 1);
    QCOMPARE(failures, QStringList{kNoMailClientText});
    QVERIFY(!QFile::exists(picture));
  }

  // The cases cover file types, with case ignored as in D.PDF, plus a hidden file, a non-tutorial
  // file and a file past the depth limit. Captions drop the extension, and sub-menus come before
  // files.
  void TutorialsMenuFollowsTheFolder() {
    QTemporaryDir dir;
    const QString root = dir.path() + "/Tutorials";
    WriteFile(root + "/a.pdf");
    WriteFile(root + "/Basics/b.htm");
    WriteFile(root + "/Basics/c.txt");  // not a tutorial
    WriteFile(root + "/Basics/More/D.PDF");
    WriteFile(root + "/.hidden.pdf");
    WriteFile(root + "/run.exe");
    WriteFile(root + "/1/2/3/4/deep.pdf");  // below the depth limit
    QMenu menu;
    QStringList opened;
    QVERIFY(
        BuildTutorialMenu(&menu, root, [&opened](const QUrl& u) { opened << u.toLocalFile(); }));
    // Folders lead to sub-menus only through their files.
    QCOMPARE(MenuText(&menu), QString("Basics[More[D],b],a"));
    // The last action is "a"; triggering it passes the opener a file URL with the absolute path.
    menu.actions().last()->trigger();
    QCOMPARE(opened, QStringList{QFileInfo(root + "/a.pdf").absoluteFilePath()});

    QMenu empty;
    // A missing folder and a folder with no tutorials both return false and add nothing to the
    // menu.
    QVERIFY(!BuildTutorialMenu(&empty, dir.path() + "/none"));
    QDir().mkpath(dir.path() + "/Empty");
    QVERIFY(!BuildTutorialMenu(&empty, dir.path() + "/Empty"));
    QVERIFY(empty.actions().isEmpty());
  }

  void FolderWatchReportsABurstOnce() {
    QTemporaryDir dir;
    TDirectoryWatch watch;
    // Changes inside 150 ms are gathered into one report. The 400 ms wait after the first report
    // lets a second one show if debouncing failed.
    watch.SetDebounceMs(150);
    watch.SetDirectory(dir.path());
    // Directory() is stored with a trailing slash added.
    QCOMPARE(watch.Directory(), dir.path() + "/");
    watch.SetActive(true);
    QSignalSpy changed(&watch, &TDirectoryWatch::Changed);
    WriteFile(dir.path() + "/brush.png", "png");
    QVERIFY(changed.wait(5000));
    QTest::qWait(400);
    QCOMPARE(changed.count(), 1);
    // Ten files in quick succession: one report, or a few, not ten.
    changed.clear();
    for (int i = 0; i < 10; ++i) WriteFile(dir.path() + QString("/b%1.bmp").arg(i));
    QVERIFY(changed.wait(5000));
    QTest::qWait(400);
    // The ten writes may straddle debounce windows, so a few reports are allowed.
    QVERIFY(changed.count() >= 1 && changed.count() <= 5);
    // Rewriting a known file counts too.
    changed.clear();
    WriteFile(dir.path() + "/brush.png", "png2");
    QVERIFY(changed.wait(5000));
    // Inactive: silent.
    watch.SetActive(false);
    changed.clear();
    WriteFile(dir.path() + "/late.png");
    QTest::qWait(400);
    QCOMPARE(changed.count(), 0);
  }

  void CommandsWithoutSettingsSayWhy() {
    // With empty MakerSettings there is no ContactAddress and no update server. That leaves the
    // mail actions disabled and the update check down to one message.
    TRasFrame frame(tv::testing::TestFrameServices());
    tv::testing::ScriptedDialogs dialogs;
    frame.SetDialogs(&dialogs);
    TShellServices shell(frame, MakerSettings{});
    QStringList opened;
    shell.OpenUrl = [&opened](const QUrl& u) { opened << u.toString(); };
    EditorActions& a = frame.Actions();
    for (const char* id : {"acShareArtWork", "acEmailMe", "acJoinMailingList"}) {
      QVERIFY(!a.Get(id)->isEnabled());
      QVERIFY(a.Get(id)->toolTip().contains("ContactAddress"));
    }
    QVERIFY(a.Trigger("acCheckUpdate"));
    QCOMPARE(dialogs.Messages, QStringList{"Check Update: No update server is set."});
    QVERIFY(opened.isEmpty());
    // StartupCheck adds no message here, so the count stays at the one from acCheckUpdate.
    shell.StartupCheck();  // silent and without a server: nothing at all
    QTest::qWait(20);
    QCOMPARE(dialogs.Messages.size(), 1);
  }

  void ShareMyArtWorkAttachesThePicture() {
    {
      TRasFrame frame(tv::testing::TestFrameServices());
      tv::testing::ScriptedDialogs dialogs;
      frame.SetDialogs(&dialogs);
      frame.Layers().push_back(tv::testing::MakeLayer("a", 40, 30, 0, 0, 0x336699));
      frame.SetWorkCanvas({40, 30});
      MakerSettings maker;
      maker.ContactAddress = "maker@example.test";
      maker.WebAddress = "https://example.test";
      TShellServices shell(frame, maker);
      shell.Mail().KeepTemporaryMs = 0;
      QSignalSpy finished(&shell.Mail(), &TMailSender::Finished);
      qputenv("FAKE_XDG_EXIT", "0");
      // Removes any copy left by an earlier send, so the check below sees only this one.
      QFile::remove(bin_.path() + "/attached.bin");
      QVERIFY(frame.Actions().Trigger("acShareArtWork"));
      QVERIFY(finished.wait(10000));
      QTest::qWait(20);
      QFile f(record_);
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QStringList args = QString::fromUtf8(f.readAll()).split("\n<end>\n");
      // Argument 4 is the body: the thanks text, the contact address and the web address, joined
      // by five spaces.
      QCOMPARE(args.value(4),
               QString("Thanks for sharing your artwork. I will put it on my web.     "
                       "maker@example.test     https://example.test"));
      const QString attached = args.value(6);
      QVERIFY(attached.endsWith("/tollvane.jpg") || attached.endsWith(".jpg"));
      QVERIFY(!QFile::exists(attached));                        // deleted afterwards,
      // The attachment lived in its own folder, and both are removed after the send.
      QVERIFY(!QFileInfo::exists(QFileInfo(attached).path()));  // with its private folder
      QFile copy(bin_.path() + "/attached.bin");
      QVERIFY(copy.open(QIODevice::ReadOnly));
      // 0xFF 0xD8 is the JPEG start-of-image marker.
      QVERIFY(copy.read(2) == QByteArray("\xff\xd8"));  // a JPEG reached the client
      // The picture is the user's alone, whatever the umask.
      QFile mode(bin_.path() + "/attached.mode");
      QVERIFY(mode.open(QIODevice::ReadOnly));
      // Mode 600 means read and write for the owner only.
      QCOMPARE(mode.readAll().trimmed(), QByteArray("600"));
      QCOMPARE(args.value(7), QString("maker@example.test"));
      QVERIFY(dialogs.Errors.isEmpty());
    }
  }

  void PublishedNewsFileDescribesThisProgram() {
    QTemporaryDir dir;
    // The news file is written beside this fake executable, named after it.
    tv::SetExecutablePathForTesting((dir.path() + "/tollvane").toStdString());
    const QString file = dir.path() + "/NewsFile_tollvane.ini";
    QVERIFY(!WritePublishedNewsFile({}));  // no server: nothing to publish
    QVERIFY(!QFile::exists(file));
    QVERIFY(WritePublishedNewsFile("https://example.test"));
    const tv::NewsCheck c =
        tv::ReadNewsFile(file.toStdString(), {"tollvane", tv::VersionString(), "", "2026.1.1"});
    // The path is reset before the comparisons, so a failing compare cannot leave it set for later
    // slots.
    tv::SetExecutablePathForTesting("");
    // Read against the program's own version, the published file reports nothing newer.
    QCOMPARE(c.Status, int(tv::kUpdateNotNewer));
    QCOMPARE(c.Info.Location, std::string("https://example.test/tollvane/Releasetollvane.rar"));
    QVERIFY(c.Info.FileSize > 0);
  }

  void FolderWatchRefusesMissingFolders() {
    TDirectoryWatch watch;
    try {
      watch.SetDirectory("/no/such/folder");
      QFAIL("no error");
    } catch (const std::exception& e) {
      // The thrown message carries the folder with the trailing slash already added.
      QCOMPARE(QString(e.what()), QString("Invalid Directory: /no/such/folder/"));
    }
    // Activation with no valid folder throws and leaves the watch inactive.
    QVERIFY_THROWS_EXCEPTION(std::exception, watch.SetActive(true));
    QVERIFY(!watch.Active());
    watch.SetDirectory("");
    QVERIFY(watch.Directory().isEmpty());
  }
};

// Private slots run in declaration order after initTestCase, so the fake client is on PATH first.
// The .moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(ShellServicesTest)
#include "shell_services_test.moc"
