// The editor's command path: actions shared by menus, tool buttons and
// keys; the guard that ends a failing command, restores the state and shows
// the error; the application's safety net for other handlers.
#include <QAction>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/context/editor_actions.h"
#include "app/frame/ras_frame.h"
#include "app/guarded_application.h"
#include "app/i18n/mnemonics.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/widgets/paintbox_render.h"
#include "app_test_support.h"
#include "model/document/ras_image_manager.h"

using namespace tv;
using namespace tv::app;

namespace {

// An object whose event handler fails, as a handler outside the command
// path might.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw ArithmeticError("Integer overflow");
    return QObject::event(e);
  }
};

bool SameView(const TViewRec& a, const TViewRec& b) {
  return a.WindowRect == b.WindowRect && a.VisibleRect == b.VisibleRect && a.CenterX == b.CenterX &&
         a.CenterY == b.CenterY && a.Scale == b.Scale;
}

}  // namespace

class EditorCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  testing::ScriptedDialogs dialogs_;

 private slots:
  void initTestCase() {
    sample_ = testing::WriteSampleProject(dir_);
    QVERIFY(!sample_.empty());
  }
  void init() {
    dialogs_ = testing::ScriptedDialogs();
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    f_->SetDialogs(&dialogs_);
    FrameStartup s;
    s.SamplePath = sample_;
    StartFrame(*f_, s);
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    f_->MainBox()->setFixedSize(640, 480);
    QCoreApplication::processEvents();
    f_->HomeCanvas();
  }
  void cleanup() {
    QVERIFY2(dialogs_.Unexpected.isEmpty(), qPrintable(dialogs_.Unexpected.join("; ")));
    form_.reset();
    f_ = nullptr;
  }

  // Settings > Canvas > Input Canvas Size with "Remain Ratio" off: a size
  // the view cannot map, or one below a pixel, ends the command with a
  // message and leaves the canvas and the view as they were.
  void CanvasSizeRefusedOrUndone_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::newRow("too wide") << 1000000000 << 320 << false << "at most 16383";
    QTest::newRow("too many pixels") << 16000 << 30000 << false << "the limit is";
    QTest::newRow("negative") << -500 << -333 << false << "-500 x -333";
    QTest::newRow("zero width") << 0 << 320 << false << "at least 1 pixel";
    QTest::newRow("plain") << 640 << 320 << true << "";
  }
  void CanvasSizeRefusedOrUndone() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    const TWorkCanvas before = f_->WorkCanvas();
    dialogs_.TwoValues.push_back(std::make_pair(w, h));
    f_->ZoomIn();  // deep enough that the old code overflowed mapping the canvas
    f_->ZoomIn();
    const TViewRec view = f_->MainView();
    QVERIFY(f_->Actions().Trigger("acInputCanvasSize"));
    QCOMPARE(dialogs_.TwoValueRequests.size(), size_t(1));
    QCOMPARE(dialogs_.TwoValueRequests[0].Value1, before.wWidth);
    QVERIFY(dialogs_.TwoValueRequests[0].RatioMode);
    if (accepted) {
      QCOMPARE(f_->WorkCanvas(), (TWorkCanvas{w, h}));
      QVERIFY(dialogs_.Errors.isEmpty());
      return;
    }
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY2(dialogs_.Errors[0].contains(message, Qt::CaseInsensitive),
             qPrintable(dialogs_.Errors[0]));
    QCOMPARE(f_->WorkCanvas(), before);
    QVERIFY(SameView(f_->MainView(), view));
    // The editor goes on: the next command works and renders.
    QVERIFY(f_->Actions().Trigger("acZoomIn"));
    QVERIFY(f_->MainView().Scale < view.Scale);
  }

  // An overflow inside a command (here the render after a zoom, with a
  // canvas from an old settings file) ends that command: the view is put
  // back and the error shown, where the process used to terminate.
  void OverflowEndsTheCommandOnly() {
    f_->SetWorkCanvas({2000000000, 320});
    const TViewRec view = f_->MainView();
    QVERIFY(!f_->Actions().Trigger("acZoomIn"));
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY2(dialogs_.Errors[0].startsWith("Zoom In: "), qPrintable(dialogs_.Errors[0]));
    QVERIFY(SameView(f_->MainView(), view));
    QCOMPARE(f_->WorkCanvas(), (TWorkCanvas{2000000000, 320}));
    f_->SetWorkCanvas({500, 400});
    QVERIFY(f_->Actions().Trigger("acZoomIn"));
  }

  // A command inside a command runs in the outer guard: one message, and
  // the state from before the outer one.
  void NestedCommandsShareOneGuard() {
    EditorActions& a = f_->Actions();
    const TViewRec view = f_->MainView();
    const bool ok = a.Run("Outer", [&] {
      f_->ZoomIn();
      a.Run("Inner", [] { throw ArithmeticError("Integer overflow"); });
    });
    QVERIFY(!ok);
    QCOMPARE(dialogs_.Errors.size(), 1);
    QVERIFY(dialogs_.Errors[0].startsWith("Outer"));
    QVERIFY(SameView(f_->MainView(), view));
  }

  // One action per command: the menu item, the tool button and the key are
  // the same object; captions carry no key names, the shortcut shows.
  void MenuButtonAndKeyAreOneAction() {
    QAction* zoomIn = f_->Actions().Get("acZoomIn");
    QVERIFY(zoomIn);
    QCOMPARE(PlainCaption(zoomIn->text()), QString("Zoom In"));
    QCOMPARE(zoomIn->shortcut(), QKeySequence(Qt::Key_PageUp));
    QVERIFY(zoomIn->toolTip().contains(
        QKeySequence(Qt::Key_PageUp).toString(QKeySequence::NativeText)));
    bool inMenu = false, onToolBar = false;
    for (QObject* o : zoomIn->associatedObjects()) {
      inMenu |= qobject_cast<QMenu*>(o) != nullptr;
      onToolBar |=
          qobject_cast<QToolButton*>(o) != nullptr || qobject_cast<QToolBar*>(o) != nullptr;
    }
    QVERIFY(inMenu);
    QVERIFY(onToolBar);
    const double s = f_->MainView().Scale;
    QTest::keyClick(f_->MainBox(), Qt::Key_PageUp);
    QCOMPARE(f_->MainView().Scale, s / 2);
    zoomIn->trigger();
    QCOMPARE(f_->MainView().Scale, s / 4);
    const QRegularExpression keyText(R"(\(\s*(PgUp|PgDn|Alt|Ctrl|Home)\b)");
    for (QAction* a : f_->Actions().All()) {
      QVERIFY2(!a->text().contains(keyText), qPrintable(a->text()));
      QVERIFY2(!a->toolTip().isEmpty(), qPrintable(a->objectName()));
    }
    // Every tool bar command has an icon (the theme's or ours).
    auto* bar = f_->findChild<QToolBar*>("ctrbarRas");
    for (QAction* a : bar->actions()) {
      if (a->isSeparator()) continue;
      QAction* shown = a;
      if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && b->defaultAction())
        shown = b->defaultAction();
      QVERIFY2(!shown->icon().isNull(), qPrintable(shown->objectName()));
    }
  }

  // The arrow and page keys move the view, except while the layer list (or
  // the opacity box) has the focus: then the list gets them.
  void LayerListKeepsTheArrowKeys() {
    auto* list = new QListWidget(f_->LayerPanelHost());
    f_->LayerPanelHost()->layout()->addWidget(list);
    list->addItems({"a", "b", "c"});
    list->setCurrentRow(0);
    list->show();
    list->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    const TViewRec view = f_->MainView();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_PageUp);
    QVERIFY(SameView(f_->MainView(), view));
    f_->MainBox()->setFocus();
    QTest::keyClick(f_->MainBox(), Qt::Key_PageUp);
    QVERIFY(f_->MainView().Scale < view.Scale);
  }

  // Check marks follow the state, whoever changed it.
  void CheckMarksFollowTheState() {
    QAction* alpha = f_->Actions().Get("acAlphaOn");
    QVERIFY(alpha->isChecked());
    alpha->trigger();
    QVERIFY(!f_->AlphaOn());
    QVERIFY(!alpha->isChecked());
    f_->SetDarkOutside(true);
    f_->Actions().RefreshStates();
    QVERIFY(f_->Actions().Get("acDarkOutside")->isChecked());
    QVERIFY(!f_->Actions().Get("acOnlyInside")->isChecked());
    QTest::keyClick(f_->MainBox(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(f_->Actions().Get("acRectangle")->isChecked());
    QVERIFY(!f_->Actions().Get("acRealImage")->isChecked());
  }

  // The safety net: a handler outside the command path that throws ends
  // its event; the message is shown and the program goes on.
  void UnhandledErrorInAHandlerIsShown() {
    auto* app = qobject_cast<TGuardedApplication*>(qApp);
    QVERIFY(app);
    QStringList shown;
    const auto saved = app->OnUnhandled;
    app->OnUnhandled = [&](const QString& m) { shown << m; };
    ThrowingObject o;
    QEvent e(QEvent::User);
    QVERIFY(!QCoreApplication::sendEvent(&o, &e));
    app->OnUnhandled = saved;
    QCOMPARE(shown, QStringList{"Integer overflow"});
    QVERIFY(f_->Actions().Trigger("acZoomOut"));
  }
};

int main(int argc, char** argv) {
  TGuardedApplication app(argc, argv);
  EditorCommandsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "editor_commands_test.moc"
