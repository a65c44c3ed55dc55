// The editor's start and end as the program runs them: the services are
// created once and handed down, and the settings file is written once, at
// exit, after every window and service has put its values into it, with the
// sections and values files written by earlier versions hold.
#include "app/startup.h"

#include <sys/stat.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/editor_services.h"
#include "app/main_form.h"
#include "model/shell/app_info.h"
#include "model/shell/settings_file.h"

using namespace tv;
using namespace tv::app;

namespace {

// The file a first run without a sample project writes (every key at its
// start value), as earlier versions wrote it but for the open folder, which
// no longer starts in the program's own (open dialogs start in Pictures);
// @DIR@ is the program's folder.
const char* const kFirstRunFile = R"([Application Info]
mApplicationName=tollvane
mApplicationPath=@DIR@


[Maker]
ContactName=
ContactAddress=
Date=@DATE@


[TRasFrame]
FLastOpenRoot=
FLastSaveRoot=@DIR@
FCanvasFillColor=16777215
FCanvasFontColor=32768
FWorkCanvas.wWidth=0
FWorkCanvas.wHeight=0
FWheelUpZoomsIn=1
FRightPanelWidth=240


[Brush Settings]
FDrawStrength=255
FDrawSize=100
FDrawForeColor=16777215
FDrawBackColor=2105376


[TRasListBoxFrame_0]
FThumbWidth=64
FThumbHeight=48


[TShapeDecoder]
mShapeDecoder=0
FCircleDiv=72


[TLanguageTranslater]
FLastLangFile=@DIR@Languages/English.Default
FLastUnitFilePath=@DIR@


[TRasPainter]
FPenColor=0
FBackgroundColor=0
FPenWidth=1


[TPolygonOperate]
FAutoVecWidth=0
FDoRefinePolygon=1
FOutLineSteps=1
mPolygonOperate=0


[TRasManager]
mRasManager=0
FMaxMegaPixels=400
FDecodeBudgetMB=0
FJpegQuality=90
FGifDither=1


[TRasTransformer]
mRasTransformer=0


[TRasProcessor]
mRasProcessor=0
)";

std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The inode changes with every atomic write.
ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string exeDir_;

  std::string IniPath() const { return exeDir_ + "tollvane.ini"; }

  // One run of the editor, from the settings file to the last write, without
  // the event loop. Before the last step the file must be as it was.
  bool Run(const std::function<void(const std::string&)>& show = {}) {
    const ino_t before = Inode(IniPath());
    SettingsFile file;
    EditorServices services;
    services.LoadSettings(file.Store());
    {
      auto form = std::make_unique<TMainForm>(services.ForFrame());
      form->ConfirmClose = false;
      FrameStartup s;
      s.RunCommandLine = &tv::RunCommandLine;
      s.SamplePath = DataPath() + "sample.ris";
      StartFrame(*form->RasFrame(), s);
      form->WriteInformation(Settings());
      ShutdownFrame(*form->RasFrame());
    }
    if (Inode(IniPath()) != before) {
      qWarning("the settings file was written before the end of the run");
      return false;
    }
    return WriteSettingsAtExit(services, file, show);
  }

 private slots:
  void initTestCase() {
    exeDir_ = dir_.path().toStdString() + "/bin/";
    std::filesystem::create_directories(exeDir_);
    SetExecutablePathForTesting(exeDir_ + "tollvane");
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
  }

  // A first run writes the file once with today's layout; a second run reads
  // every section back and writes the same again.
  void SettingsWrittenOnceAtExitAsBefore() {
    QString expected = QString::fromUtf8(kFirstRunFile);
    expected.replace("@DIR@", QString::fromStdString(exeDir_));
    for (int run = 0; run < 2; ++run) {
      const ino_t before = Inode(IniPath());
      QVERIFY(Run());
      QVERIFY(Inode(IniPath()) != before);
      QString text = QString::fromStdString(ReadText(IniPath()));
      static const QRegularExpression date(QStringLiteral("Date=[0-9T:-]+\n"));
      QVERIFY(text.contains(date));
      text.replace(date, QStringLiteral("Date=@DATE@\n"));
      QCOMPARE(text, expected);
    }
  }

  // A file that cannot be written is said, with its path, not passed over.
  void FailedWriteIsReported() {
    const std::string folder = dir_.path().toStdString() + "/gone/";
    std::filesystem::create_directories(folder);
    SetExecutablePathForTesting(folder + "tollvane");
    SettingsFile file;
    EditorServices services;
    std::filesystem::remove_all(folder);
    QStringList shown;
    QVERIFY(!WriteSettingsAtExit(services, file, [&shown](const std::string& why) {
      shown << QString::fromStdString(why);
    }));
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(QString::fromStdString(folder + "tollvane.ini")),
             qPrintable(shown[0]));
    SetExecutablePathForTesting(exeDir_ + "tollvane");
  }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
