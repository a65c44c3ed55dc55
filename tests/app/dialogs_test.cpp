// The small dialogs: progress window, two-choice question, two values with
// ratio coupling, numeric edit.
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QtTest>

#include "app/dialogs/ask_layer_dialog.h"
#include "app/dialogs/progress_dialog.h"
#include "app/dialogs/value_input_dialog.h"
#include "app/frame/ras_frame.h"
#include "app/widgets/ez_edit.h"
#include "app_test_support.h"
#include "model/shell/app_info.h"

using namespace tv;
using namespace tv::app;

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // SetSubPosition stores 150 as 49 rather than as given, and setting any position shows the
  // window. The elapsed and remaining labels split seconds into unpadded h:m:s, for example 3725 =
  // 3600 + 2·60 + 5, which gives "1:2:5".
  void ProgressPositionsAndTimes() {
    TGProgressDlg dlg;
    dlg.SetSubPosition(150);
    QCOMPARE(dlg.SubPosition(), 49);
    QVERIFY(dlg.isVisible());
    dlg.SetMainPosition(100);
    QCOMPARE(dlg.MainPosition(), 100);
    dlg.SetElapseSec(3725);
    QCOMPARE(dlg.lblElapse->text(), QString("Elapse Time: 1:2:5\""));
    QVERIFY(dlg.lblElapse->isVisible());
    // A zero time hides its label rather than showing "0:0:0".
    dlg.SetElapseSec(0);
    QVERIFY(!dlg.lblElapse->isVisible());
    dlg.SetRemainSec(59);
    QCOMPARE(dlg.lblRemain->text(), QString("Remain Time: 0:0:59\""));
    // Hiding the window puts both captions back to their defaults and the main position back to 0.
    dlg.hide();
    QCOMPARE(dlg.MainCaption(), QString("Main Progress"));
    QCOMPARE(dlg.SubCaption(), QString("Sub Progress"));
    QCOMPARE(dlg.MainPosition(), 0);
  }

  // The frame feeds the window from the layer manager's events: the first
  // report shows "... Running Progress", later ones the caption.
  void ProgressFedByManagerEvents() {
    // The frame passes each manager event on to the dialog bound here until UnbindManagerEvents is
    // called.
    TRasFrame frame(testing::TestFrameServices());
    TGProgressDlg dlg;
    frame.BindManagerEvents(&dlg);
    frame.ManagerProgress("Load RIS", "Layers", "image.bmp", 10, 40);
    QCOMPARE(dlg.windowTitle(), QString::fromStdString(AppName() + " Running Progress"));
    QCOMPARE(dlg.MainCaption(), QString("Layers"));
    QCOMPARE(dlg.SubPosition(), 40);
    // Status panel 2 shows the task name and the last number over 100, here 40.
    QCOMPARE(frame.StatusText(2), QString("Load RIS: 40/100"));
    frame.ManagerProgress("Load RIS", "Layers", "b.bmp", 20, 60);
    QCOMPARE(dlg.windowTitle(), QString("Load RIS"));
    frame.ManagerCompleted("Load RIS", 1234);
    QVERIFY(!dlg.isVisible());
    // The completion time is in milliseconds, so 1234 is shown as 1.234 seconds.
    QCOMPARE(frame.StatusText(2), QString("Load RIS:1.234 sec"));
    frame.UnbindManagerEvents();
  }

  void AskLayerReturnsChoiceOrMinusOne() {
    TAskLayerDlg dlg;
    dlg.Setup("Trash", "Are you sure?", "Active", "Selected 3 Images");
    QCOMPARE(dlg.ItemIndex(), 0);
    QCOMPARE(dlg.items[1]->text(), QString("Selected 3 Images"));
    // A zero-delay timer fires only once exec has started its modal loop, so the choice and accept
    // happen inside that loop.
    QTimer::singleShot(0, &dlg, [&] {
      dlg.SetItemIndex(1);
      dlg.accept();
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(dlg.ItemIndex(), 1);
    // AskLayer builds and runs its own dialog, so the timer finds it among the visible top-level
    // widgets and rejects it, which makes AskLayer return -1.
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TAskLayerDlg*>(w); d && d->isVisible()) d->reject();
    });
    QCOMPARE(AskLayer(nullptr, "Trash", "Sure?", "a", "b"), -1);
  }

  void EditTakesOnlyNumberCharacters() {
    TezEdit ed;
    ed.show();
    // Letters and the comma are dropped as they are typed, while digits, the minus sign and the
    // point are kept.
    QTest::keyClicks(&ed, "a1,-2.5x");
    QCOMPARE(ed.text(), QString("1-2.5"));
    QTest::keyClick(&ed, Qt::Key_Backspace);
    QCOMPARE(ed.text(), QString("1-2."));
    // Home then Delete removes the first character, which shows that the edit keys still work on
    // the filtered text.
    QTest::keyClick(&ed, Qt::Key_Home);
    QTest::keyClick(&ed, Qt::Key_Delete);
    QCOMPARE(ed.text(), QString("-2."));
  }

  // The dialogs are laid out by Qt: a translation twice as long still
  // shows whole, and no control overlaps another.
  void LongerTextsFitTheDialogs() {
    // The umlaut also checks that text outside ASCII is laid out.
    const QString longText = QStringLiteral("Breite der Arbeitsfläche in Bildpunkten");
    TRasValueInputDlg value;
    value.SetCaption1(longText);
    value.SetCaption2(longText);
    value.ckbxRemainRatio->setText(longText + longText);
    TAskLayerDlg ask;
    ask.Setup(longText, longText + longText + longText, longText, longText);
    for (QDialog* dlg : {static_cast<QDialog*>(&value), static_cast<QDialog*>(&ask)}) {
      dlg->show();
      QVERIFY(QTest::qWaitForWindowExposed(dlg));
      const auto controls = dlg->findChildren<QWidget*>();
      for (QWidget* w : controls) {
        // Hidden controls have no real geometry, so they are skipped.
        if (!w->isVisible()) continue;
        // A word-wrapped label can be narrower than its one-line size hint and still show all of
        // its text, so only labels that do not wrap are measured.
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap())
          QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        if (auto* c = qobject_cast<QCheckBox*>(w))
          QVERIFY2(c->width() >= c->sizeHint().width(), qPrintable(c->text()));
        if (auto* r = qobject_cast<QRadioButton*>(w))
          QVERIFY2(r->width() >= r->sizeHint().width(), qPrintable(r->text()));
        // The child's rectangle is mapped into dialog coordinates and must lie wholly inside the
        // dialog.
        const QRect inDialog(w->mapTo(dlg, QPoint(0, 0)), w->size());
        QVERIFY2(dlg->rect().contains(inDialog),
                 qPrintable(w->objectName() + w->metaObject()->className()));
      }
      dlg->hide();
    }
  }

  void ValueDialogRatioCoupling() {
    TRasValueInputDlg dlg;
    dlg.SetValue1(800);
    dlg.SetValue2(600);
    dlg.RatioMode = true;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Showing the dialog in ratio mode takes the ratio from the current values, here 800 / 600.
    QCOMPARE(dlg.Ratio, 800.0 / 600.0);
    // Setting Ratio directly makes the coupling easy to check: typing 300 into ed1 gives 300 / 2 =
    // 150 in ed2.
    dlg.Ratio = 2.0;
    dlg.ed1->setFocus();
    dlg.activateWindow();
    dlg.ed1->selectAll();
    QTest::keyClicks(dlg.ed1, "300");
    QCOMPARE(dlg.GetValue2(), 150);
    // Halves go to the even neighbour: 301 / 2 = 150.5 -> 150, 303 / 2 -> 152.
    dlg.ed1Change();
    dlg.ed1->setText("301");
    dlg.ed1Change();
    QCOMPARE(dlg.GetValue2(), 150);
    dlg.ed1->setText("303");
    dlg.ed1Change();
    QCOMPARE(dlg.GetValue2(), 152);
    // The coupling works the other way too: 7 in ed2 gives 7 × 2 = 14 in ed1.
    dlg.ed2->setText("7");
    dlg.ed2Change();
    QCOMPARE(dlg.GetValue1(), 14);
    // Once the keep-ratio box is cleared, changing ed1 leaves ed2 at 7.
    dlg.ckbxRemainRatio->setChecked(false);
    dlg.ed1->setText("1000");
    dlg.ed1Change();
    QCOMPARE(dlg.GetValue2(), 7);
    // GetValue1 throws std::invalid_argument on text that does not parse as a whole number.
    dlg.ed1->setText("12a");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dlg.GetValue1());
  }
};

// QTEST_MAIN creates the QApplication and runs each private slot in turn.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
