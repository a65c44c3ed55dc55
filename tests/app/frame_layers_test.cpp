// The layers panel in the editor frame and the layer commands run as actions:
// the panel follows the list, its check boxes are Visible, a drag reorders,
// drops on the buttons, and the commands' questions answered by the test.
#include <QToolButton>
#include <QtTest>

#include "app/context/editor_actions.h"
#include "app/frame/ras_frame.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/thumb_list_frame.h"
#include "app_test_support.h"
#include "model/document/ras_image_manager.h"

using namespace tv;
using namespace tv::app;

namespace {

QString Names(const TRasImageList& list) {
  QStringList s;
  for (const auto& l : list) s << QString::fromStdString(l->Name);
  return s.join(",");
}

// Integer midpoint of the thumbnail cell that the panel's current layout gives for index i; for
// example, Left 10 and Right 21 give 15. The index must name an existing thumbnail, and the cells
// must already be laid out.
QPoint CellCentre(TRasListBoxFrame& f, int i) {
  const TRect r = CellPixelRect(f.Layout().View, f.Thumbs()[static_cast<size_t>(i)]);
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Builds and sends the mouse event directly, so a move can carry a held left button in its buttons
// state, which the panel's drag needs; the global position is mapped from the widget-local one.
void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
          Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

}  // namespace

// Every test starts from a fresh form whose frame loaded the three-layer sample project, and the
// scripted dialogs answer the commands' questions.
class FrameLayersTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  testing::ScriptedDialogs dialogs_;

 private slots:
  // The sample project is written once into the temporary directory, and every test reloads it.
  void initTestCase() { sample_ = testing::WriteSampleProject(dir_); }
  // The dialogs are reset first so that no answers queued by an earlier test are consumed here;
  // the command-line stub returns an empty outcome, so start-up loads the sample.
  void init() {
    dialogs_ = {};
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    FrameStartup s;
    s.SamplePath = sample_;
    s.RunCommandLine = [](TRasImageManager&, const std::vector<std::string>&, TRasImageList&,
                          TColor, const CommandLineMessageSink&) { return CommandLineOutcome{}; };
    StartFrame(*f_, s);
    f_->SetDialogs(&dialogs_);
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // Lets pending layout and paint events run, so the panel's cell rectangles are in place before
    // any click is aimed at them.
    QCoreApplication::processEvents();
  }
  // Destroying the form takes the frame with it, so the raw frame pointer is cleared as well.
  void cleanup() {
    form_.reset();
    f_ = nullptr;
  }

  void PanelFollowsTheListAndPicksTheActiveLayer() {
    TRasListBoxFrame* p = f_->LayersPanel();
    QVERIFY(p);
    QCOMPARE(p->Count(), 3);
    // A click on the third cell makes layer 2 the active layer.
    QTest::mouseClick(p->pbRas, Qt::LeftButton, {}, CellCentre(*p, 2));
    QCOMPARE(f_->ActiveLayerIndex(), 2);
    // The frame's own choice shows in the panel.
    f_->SetActiveLayer(1);
    QCOMPARE(p->ItemIndex(), 1);
  }

  void CheckBoxesAreVisibleAndRerenderTheCanvas() {
    TRasListBoxFrame* p = f_->LayersPanel();
    f_->SetCurrentPage(kPageActiveLayer);
    const TRect box = CheckPixelRect(p->Layout().View, p->Thumbs()[0]);
    // Three pixels inside the top-left corner of layer 0's check box; the click toggles Visible,
    // leaves layer 0 active and switches the page to all layers.
    QTest::mouseClick(p->pbRas, Qt::LeftButton, {}, QPoint(box.Left + 3, box.Top + 3));
    QVERIFY(!f_->Layers()[0]->Visible);
    QCOMPARE(f_->ActiveLayerIndex(), 0);
    QCOMPARE(f_->CurrentPage(), kPageAllLayers);
    QTest::mouseClick(p->pbRas, Qt::LeftButton, {}, QPoint(box.Left + 3, box.Top + 3));
    QVERIFY(f_->Layers()[0]->Visible);
  }

  // Press on cell 0, move with the left button held, and release on cell 2: the first layer ends
  // at index 2 and becomes the active layer.
  void DragReordersAndTheMovedLayerIsActive() {
    TRasListBoxFrame* p = f_->LayersPanel();
    const QString before = Names(f_->Layers());
    const QString first = QString::fromStdString(f_->Layers()[0]->Name);
    Send(p->pbRas, QEvent::MouseButtonPress, CellCentre(*p, 0), Qt::LeftButton, Qt::LeftButton);
    Send(p->pbRas, QEvent::MouseMove, CellCentre(*p, 2), Qt::NoButton, Qt::LeftButton);
    Send(p->pbRas, QEvent::MouseButtonRelease, CellCentre(*p, 2), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(QString::fromStdString(f_->Layers()[2]->Name), first);
    QVERIFY(Names(f_->Layers()) != before);
    QCOMPARE(f_->ActiveLayerIndex(), 2);
  }

  void NewImageGoesAboveTheActiveLayer() {
    f_->SetActiveLayer(1);
    // Answers the size question with 120 x 80; the new layer is inserted at the active index 1,
    // pushing the old layer 1 down to index 2.
    dialogs_.TwoValues.push_back(std::pair{120, 80});
    QVERIFY(f_->Actions().Trigger("acNewImage"));
    QCOMPARE(f_->Layers().size(), size_t(4));
    QCOMPARE(QString::fromStdString(f_->Layers()[1]->Name), QString("new_3"));
    QCOMPARE(f_->Layers()[1]->Image->Width(), 120);
    QCOMPARE(f_->ActiveLayerIndex(), 1);
    QCOMPARE(f_->CurrentPage(), kPageActiveLayer);
    QCOMPARE(f_->LayersPanel()->Count(), 4);
    QVERIFY(dialogs_.Unexpected.isEmpty());
  }

  void TrashAndDropsFollowTheirRules() {
    // Checked scope with nothing checked removes nothing.
    for (auto& l : f_->Layers()) l->Visible = false;
    // Choice 1 picks the checked scope, and because every layer was made invisible above, nothing
    // is checked and nothing is removed.
    dialogs_.Choices.push_back(1);
    f_->Actions().Trigger("acTrashImage");
    QCOMPARE(f_->Layers().size(), size_t(3));
    // A thumbnail dropped on "Drop Image" with Ctrl held deletes nothing; a plain drop does.
    TRasListBoxFrame* p = f_->LayersPanel();
    auto* bin = f_->findChild<QToolButton*>("btnTrash");
    QVERIFY(bin);
    // OnDragOutside takes a global position, so the centre of the trash button is mapped to screen
    // coordinates.
    const QPoint at = bin->mapToGlobal(bin->rect().center());
    p->OnDragOutside(at, 1, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(f_->Layers().size(), size_t(3));
    // The name of the layer at index 2 before the plain drop deletes layer 1; afterwards it sits
    // at index 1, which becomes the active layer.
    const std::string second = f_->Layers()[2]->Name;
    p->OnDragOutside(at, 1, Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(f_->Layers().size(), size_t(2));
    QCOMPARE(f_->Layers()[1]->Name, second);
    QCOMPARE(f_->ActiveLayerIndex(), 1);
  }

  void CollapseAllAsksAndMerges() {
    // Answers yes to the merge question; the three layers become a single layer named
    // "Collapsed3--3".
    dialogs_.Confirms.push_back(true);
    QVERIFY(f_->Actions().Trigger("acCollapseAll"));
    QCOMPARE(Names(f_->Layers()), QString("Collapsed3--3"));
    QCOMPARE(f_->LayersPanel()->Count(), 1);
    QCOMPARE(f_->ActiveLayerIndex(), 0);
  }
};

QTEST_MAIN(FrameLayersTest)
#include "frame_layers_test.moc"
