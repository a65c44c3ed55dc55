// The editor's undo history: gestures and commands made the way a user makes
// them, each one step that Undo and Redo take back and give again to the
// last pixel; the keys, the History menu, and Close All.
#include "model/document/history.h"

#include <QAction>
#include <QMenu>
#include <QtTest>
#include <functional>

#include "app/context/editor_actions.h"
#include "app/frame/frame_edit.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/mnemonics.h"
#include "app/main_form.h"
#include "app/tools/tool.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app_test_support.h"
#include "engine/processor.h"
#include "engine/raster.h"
#include "engine/view_control.h"
#include "model/document/ras_image_manager.h"

using namespace tv;
using namespace tv::app;

namespace {

// Copies every scan line in full, Stride bytes each, so row padding is compared too. A missing
// bitmap gives an empty vector, so two layers without a mask compare equal.
std::vector<uint8_t> Pixels(const Bitmap* b) {
  std::vector<uint8_t> v;
  if (!b) return v;
  for (int32_t y = 0; y < b->Height(); ++y)
    v.insert(v.end(), b->ScanLine(y), b->ScanLine(y) + b->Stride());
  return v;
}

// What the user could see of the project, layers by identity.
struct Snap {
  // One layer as the user sees it. The defaulted == compares every field, pixels included, so any
  // change to a layer shows up.
  struct L {
    uint64_t Uid;
    std::string Name;
    int32_t Left, Top, Width, Height;
    uint8_t Alpha;
    TColor Transparent;
    bool Visible;
    std::vector<uint8_t> Image, Mask;
    bool operator==(const L&) const = default;
  };
  std::vector<L> Layers;
  int Active;
  bool operator==(const Snap&) const = default;
};

// Records the layers in the frame's order. Reordering layers therefore shows as a different
// sequence of Uids, even when every layer is unchanged.
Snap Take(TRasFrame& f) {
  Snap s;
  for (const auto& l : f.Layers())
    s.Layers.push_back({l->Uid, l->Name, l->Left, l->Top, l->Width, l->Height, l->Alpha,
                        l->TransparentColor, l->Visible, Pixels(l->Image.get()),
                        Pixels(l->Mask.get())});
  s.Active = f.ActiveLayerIndex();
  return s;
}

// The first difference, for a failure's message.
std::string Diff(const Snap& a, const Snap& b) {
  // The checks run in a fixed order and report only the first kind of difference. For images it
  // counts unequal bytes over the common length: sizes 10 and 12 with 3 differing bytes among the
  // first 10 give "image of sun: 3 bytes". If pixels and mask match, any other unequal field falls
  // back to "properties".
  if (a.Active != b.Active) return "active layer";
  if (a.Layers.size() != b.Layers.size()) return "layer count";
  for (size_t i = 0; i < a.Layers.size(); ++i) {
    const Snap::L &x = a.Layers[i], &y = b.Layers[i];
    if (x.Uid != y.Uid) return "layer order";
    if (x.Image != y.Image) {
      size_t n = 0;
      for (size_t k = 0; k < std::min(x.Image.size(), y.Image.size()); ++k)
        n += x.Image[k] != y.Image[k];
      return "image of " + x.Name + ": " + std::to_string(n) + " bytes";
    }
    if (x.Mask != y.Mask) return "mask of " + x.Name;
    if (!(x == y)) return "properties of " + x.Name;
  }
  return "same";
}

}  // namespace

// Each test builds its own form through Start and tears it down in cleanup. A test may do both
// several times within one slot.
class HistoryTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TMainForm> form_;
  // Owned through form_, so it is set back to null whenever form_ is reset.
  TRasFrame* f_ = nullptr;
  TBasePaintboxRender* box_ = nullptr;
  // Answers queued by a test before it triggers an action that asks the user something. Start
  // replaces it, so answers never carry over from one case to the next.
  testing::ScriptedDialogs dlg_;

  // sun: 100 x 100 at (200, 150); sky: 600 x 400 at (0, 0) with a mask.
  void Start() {
    // ConfirmClose is off so destroying the form never stops to ask. The sun is pushed first, so
    // it is layer 0 and becomes the active layer.
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    f_->Layers().push_back(testing::MakeLayer("sun", 100, 100, 200, 150, 0x3060C0));
    testing::FillGradient(*f_->Layers()[0]->Image, 0x3060C0);
    auto sky = testing::MakeLayer("sky", 600, 400, 0, 0, 0x102030);
    testing::FillGradient(*sky->Image, 0x102030);
    sky->Mask = std::make_unique<Bitmap>(600, 400);
    FillBitmapColor(*sky->Mask, clWhite);
    f_->Layers().push_back(std::move(sky));
    f_->LayersChanged();
    f_->FitCanvasToLayers();
    dlg_ = testing::ScriptedDialogs();
    f_->SetDialogs(&dlg_);
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    box_ = f_->MainBox();
    box_->setFixedSize(640, 480);
    QCoreApplication::processEvents();
    // Fixes the main view over the 640 x 480 box, so V maps the same canvas point to the same
    // widget point in every case.
    ViewController().SetViewWindow(f_->MainView(), 0, 0, 640, 480, 640, 480);
    f_->SetActiveLayer(0);
    box_->Render();
  }
  History& H() { return f_->Edit().Hist(); }
  // Turns canvas coordinates into widget coordinates through the main view. Drags therefore land
  // on the intended canvas pixels.
  QPoint V(int x, int y) {
    const TPoint p = ViewController().CanvasToView(f_->MainView(), x, y);
    return {p.X, p.Y};
  }
  // Changing page may replace the view, so the saved view is put back and rendered. Without this,
  // V would map to different points afterwards.
  void Mode(int m) {
    const TViewRec view = f_->MainView();
    f_->Tools().SetToolMode(m);
    if (f_->CurrentPage() != kPageAllLayers) {
      f_->SetCurrentPage(kPageAllLayers);
      f_->MainView() = view;
      box_->Render();
    }
  }
  // Shift is held for the whole gesture. Moves come about every 10 widget pixels, with at least
  // one: a 70 x 70 drag is about 99 pixels long, giving 9 moves. The last move lands exactly on b.
  void Drag(QPoint a, QPoint b, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(box_, button, Qt::ShiftModifier, a);
    const int n = std::max(1, static_cast<int>(std::hypot(b.x() - a.x(), b.y() - a.y()) / 10));
    for (int i = 1; i <= n; ++i)
      QTest::mouseEvent(QTest::MouseMove, box_, Qt::NoButton, Qt::ShiftModifier,
                        a + (b - a) * i / n);
    QTest::mouseRelease(box_, button, Qt::ShiftModifier, b);
  }

  struct Case {
    const char* Step;  // the name the History menu shows
    std::function<void(HistoryTest&)> Run;
  };

 private slots:
  // Also called at the end of each iteration in EveryChangeIsOneExactStep, so only one form exists
  // at a time.
  void cleanup() {
    form_.reset();
    f_ = nullptr;
  }

  // Every kind of change, made as the user makes it, is one step: Undo
  // gives back the project as it was, Redo the project as it became.
  void EveryChangeIsOneExactStep() {
    // Every case starts from the same fresh project with the sun active. The right-button drag
    // starts at the sun's centre, (250, 200).
    const std::vector<Case> cases = {
        {"Spray Paint",
         [](HistoryTest& t) {
           t.Mode(tmSpray);
           t.Drag(t.V(210, 160), t.V(280, 230));
         }},
        {"Blur Paint",
         [](HistoryTest& t) {
           t.Mode(tmBlur);
           t.Drag(t.V(190, 140), t.V(290, 240));
         }},
        {"Move sun", [](HistoryTest& t) { t.Drag(t.V(250, 200), t.V(280, 240), Qt::RightButton); }},
        {"Crop",
         [](HistoryTest& t) {
           t.Mode(tmCrop);
           t.dlg_.Confirms = {true, false};
           t.Drag(t.V(210, 160), t.V(260, 230));
         }},
        {"Fill with Color",
         [](HistoryTest& t) {
           t.dlg_.Colors.push_back(RGBColor(1, 200, 3));
           QVERIFY(t.f_->Actions().Trigger("acFillColor"));
         }},
        {"Clear Image", [](HistoryTest& t) { QVERIFY(t.f_->Actions().Trigger("acClearImage")); }},
        {"Trash Image",
         [](HistoryTest& t) {
           t.dlg_.Choices.push_back(1);  // both (checked) layers
           QVERIFY(t.f_->Actions().Trigger("acTrashImage"));
         }},
        {"New Mask",
         [](HistoryTest& t) {
           t.dlg_.Choices.push_back(0);
           QVERIFY(t.f_->Actions().Trigger("acNewMask"));
         }},
        {"Collapse All",
         [](HistoryTest& t) {
           t.dlg_.Confirms.push_back(true);
           QVERIFY(t.f_->Actions().Trigger("acCollapseAll"));
         }},
        {"Move To Last", [](HistoryTest& t) { QVERIFY(t.f_->Actions().Trigger("acMoveToLast")); }},
        {"Opacity sun", [](HistoryTest& t) { t.f_->tkbarAlphaChange(77); }},
    };
    // A case must change something, or its undo check would prove nothing. The history must then
    // hold exactly one step named as the menu shows it. Both key pairs are tried: Ctrl+Z and
    // Ctrl+Shift+Z, then Ctrl+U and Ctrl+Y.
    for (const Case& c : cases) {
      Start();
      const Snap before = Take(*f_);
      c.Run(*this);
      const Snap after = Take(*f_);
      QVERIFY2(!(after == before), c.Step);
      H().Close();
      QCOMPARE(H().Count(), size_t(1));
      QCOMPARE(QString::fromStdString(H().Name(0)), QString::fromLatin1(c.Step));
      QTest::keyClick(box_, Qt::Key_Z, Qt::ControlModifier);
      // Diff only builds the failure message; the comparison itself is the defaulted ==.
      QVERIFY2(Take(*f_) == before, (c.Step + (": " + Diff(Take(*f_), before))).c_str());
      QTest::keyClick(box_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      QVERIFY2(Take(*f_) == after, c.Step);
      QTest::keyClick(box_, Qt::Key_U, Qt::ControlModifier);
      QVERIFY2(Take(*f_) == before, c.Step);
      QTest::keyClick(box_, Qt::Key_Y, Qt::ControlModifier);
      QVERIFY2(Take(*f_) == after, c.Step);
      cleanup();
    }
  }

  // The History menu names the steps and jumps to any of them; its first
  // line counts them.
  void TheHistoryMenuListsAndJumps() {
    // Two gestures give two steps: the spray stroke and the right-button move of the sun.
    Start();
    const Snap before = Take(*f_);
    Mode(tmSpray);
    Drag(V(210, 160), V(280, 230));
    const Snap painted = Take(*f_);
    Mode(tmFree);
    Drag(V(250, 200), V(300, 240), Qt::RightButton);
    auto* menu = form_->findChild<QMenu*>(QStringLiteral("mnuHistory"));
    QVERIFY(menu);
    // The menu's entries are built when it is about to show, so the signal is sent directly before
    // reading them.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QStringList texts;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) texts << PlainCaption(a->text());  // without its letter
    // Only the count at the start of the first line is checked; its text from "(" onward is copied
    // from the menu itself.
    QCOMPARE(texts, (QStringList{"2 steps kept (" + texts.value(0).section('(', 1),
                                 "Original State", "Spray Paint", "Move sun"}));
    QVERIFY(menu->actions().last()->isChecked());
    // These indexes include the separator after the count line, so index 2 is "Original State" and
    // index 3 the first step.
    menu->actions()[3]->trigger();  // "Spray Paint": after the stroke
    QVERIFY(Take(*f_) == painted);
    // Rebuilds the entries after the jump before triggering the next one.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    menu->actions()[2]->trigger();  // "Original State"
    QVERIFY(Take(*f_) == before);
    // Going back to the original state still leaves the document marked modified.
    QVERIFY(f_->Doc().Modified());
    // A new change drops the steps that were undone.
    QVERIFY(f_->Actions().Trigger("acClearImage"));
    // The undone steps are gone and the new step is the only one, so Redo has nothing to give.
    QCOMPARE(H().Count(), size_t(1));
    QVERIFY(!f_->Actions().Get("acRedo")->isEnabled());
  }

  // Close All ends the history with the project.
  void CloseAllClearsIt() {
    Start();
    QVERIFY(f_->Actions().Trigger("acClearImage"));
    QVERIFY(f_->Actions().Get("acUndo")->isEnabled());
    dlg_.Threes.push_back(1);  // "Save changes?": Discard
    // Closing discards the project, and the history is emptied with it.
    QVERIFY(f_->Actions().Trigger("acCloseAll"));
    QCOMPARE(H().Count(), size_t(0));
    QVERIFY(!f_->Actions().Get("acUndo")->isEnabled());
  }
};

QTEST_MAIN(HistoryTest)
#include "history_test.moc"
