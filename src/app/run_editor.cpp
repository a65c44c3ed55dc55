#include "app/run_editor.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/dialogs/progress_dialog.h"
#include "app/editor_services.h"
#include "app/guarded_application.h"
#include "app/i18n/language_translater.h"
#include "app/i18n/tr.h"
#include "app/main_form.h"
#include "app/services/process_memory.h"
#include "app/startup.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/thumb_list_frame.h"
#include "engine/settings_store.h"
#include "model/shell/app_info.h"

namespace tv::app {

namespace {

// Milliseconds since the process started (for the start-up measurement).
double MsSinceProcessStart() {
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char buf[1024];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // Field 22 (starttime, clock ticks after boot) follows the ") " of field 2.
  const char* p = std::strrchr(buf, ')');
  if (!p) return -1;
  unsigned long long start = 0;
  int field = 2;
  for (const char* q = p + 1; *q && field < 22; ++q) {
    if (*q == ' ') {
      ++field;
      if (field == 22) start = std::strtoull(q + 1, nullptr, 10);
    }
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (now.tv_sec + now.tv_nsec / 1e9 - start / ticks) * 1000.0;
}

// Reports the first painted window and ends the program (start-up timing).
class FirstPaintProbe : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !done_) {
      done_ = true;
      QTimer::singleShot(0, qApp, [] {
        std::printf("first paint after %.0f ms\n", MsSinceProcessStart());
        std::fflush(stdout);
        QApplication::exit(0);
      });
    }
    return false;
  }

 private:
  bool done_ = false;
};

}  // namespace

int RunEditor(int argc, char** argv) {
  ShareOneHeap();
  TGuardedApplication app(argc, argv);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize s = screen->size();
    TRasViewControler::SetScreenSize(s.width(), s.height());
  }
  // The settings file is located and read first; each service then reads
  // its section.
  SettingsFile settingsFile;
  if (const std::string& why = settingsFile.Store().LoadError(); !why.empty())
    std::fprintf(stderr, "%s\n", why.c_str());
  EditorServices services;
  services.LoadSettings(settingsFile.Store());
  // Created hidden and ownerless; it lives as long as the program.
  TGProgressDlg progress;
  int rc = 0;
  {
    auto form = std::make_unique<TMainForm>(services.ForFrame());
    FrameStartup s;
    for (int i = 1; i < argc; ++i) s.Args.emplace_back(argv[i]);
    s.RunCommandLine = &tv::RunCommandLine;
    s.ShowMessage = [](const std::string& text, const std::string& detail) {
      QString body = QString::fromStdString(text);
      if (!detail.empty()) body += QStringLiteral("\n\n") + QString::fromStdString(detail);
      QMessageBox::information(nullptr, QString::fromStdString(AppName()), body);
    };
    s.SamplePath = DataPath() + "sample.ris";
    s.Progress = &progress;
    StartFrame(*form->RasFrame(), s);
    // The form's create handler ends with its translation (menus built, lists filled).
    {
      TLanguageTranslater& translator = services.Translator;
      // The layer name a translation replaced comes back.
      translator.OnLanguageApplied = [](QWidget* w) {
        auto* f = qobject_cast<TMainForm*>(w);
        if (TRasListBoxFrame* list = f ? f->RasFrame()->LayersPanel() : nullptr)
          list->RefreshItemName();
      };
      translator.TranslateForm(form.get(), true);
      translator.OnLanguageApplied(form.get());
    }

    FirstPaintProbe probe;
    if (qEnvironmentVariableIntValue("TOLLVANE_EXIT_AFTER_FIRST_PAINT") == 1) {
      form->ConfirmClose = false;
      form->RasFrame()->MainBox()->installEventFilter(&probe);
    }
    // A tidy default size for when the window manager does not maximise.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect avail = screen->availableGeometry();
      form->resize(std::min(1280, avail.width()), std::min(820, avail.height()));
    } else {
      form->resize(1280, 820);
    }
    form->showMaximized();
    rc = app.exec();
    form->WriteInformation(Settings());
    ShutdownFrame(*form->RasFrame());
  }
  services.Translator.OnLanguageApplied = nullptr;
  WriteSettingsAtExit(services, settingsFile, [](const std::string& why) {
    QMessageBox::warning(nullptr, QString::fromStdString(AppName()), QString::fromStdString(why));
  });
  return rc;
}

}  // namespace tv::app
