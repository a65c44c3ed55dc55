// The thumbnail list: its layout against hand-computed cells, and the list
// driven by the pointer (selection, check boxes, drag to reorder, wheel).
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

#include "app/widgets/paintbox_render.h"
#include "app/widgets/thumb_layout.h"
#include "app/widgets/thumb_list_frame.h"
#include "app_test_support.h"
#include "engine/raster.h"

using namespace tv;
using namespace tv::app;
using tv::testing::PixelAt;

namespace {

ThumbLayoutInput GridInput(int w, int h, int n, int imgW = 30, int imgH = 30) {
  ThumbLayoutInput in;
  in.PanelWidth = w;
  in.PanelHeight = h;
  in.Images.assign(static_cast<size_t>(n), {imgW, imgH});
  in.ScrollMax = n;
  return in;
}

QPoint PixelTopLeft(const ThumbLayout& l, int i) {
  const TRect r = CellPixelRect(l.View, l.Cells[static_cast<size_t>(i)]);
  return {r.Left, r.Top};
}

// Layers in distinct colours, named L0, L1, ...
TRasImageList Layers(int n, int w = 60, int h = 40) {
  TRasImageList list;
  for (int i = 0; i < n; ++i) {
    auto l = std::make_unique<TRasImage>();
    l->Name = QString("L%1").arg(i).toStdString();
    l->Image->SetSize(w, h);
    FillBitmapColor(*l->Image,
                    RGBColor(static_cast<uint8_t>(200 - 20 * i), 40, static_cast<uint8_t>(20 * i)));
    l->Width = w;
    l->Height = h;
    list.push_back(std::move(l));
  }
  return list;
}

QString Names(const TRasImageList& list) {
  QStringList s;
  for (const auto& l : list) s << QString::fromStdString(l->Name);
  return s.join(",");
}

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
          Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

QPoint CellCentre(TRasListBoxFrame& f, int i) {
  const TRect r = CellPixelRect(f.Layout().View, f.Thumbs()[static_cast<size_t>(i)]);
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

}  // namespace

class ThumbListTest : public QObject {
  Q_OBJECT

 private slots:
  // W = 200, H = 300, I = 10, TW = TH = 30, pictures of 30 x 30 (S = 1):
  // four cells a row at x = 10, 50, 90, 130; the fifth would start at 170,
  // and 170 + 30 >= 200 starts the second row at (10, 50). The view window
  // (-10, -10) to (189, 289) on 200 x 300 pixels has the scale 299 / 300 and
  // the centre (89, 139), so pixel x maps to Round((x - 100) * 299 / 300) + 89.
  void GridVerticalCells() {
    const ThumbLayout l = LayoutThumbs(GridInput(200, 300, 6));
    QVERIFY(l.Placed);
    QCOMPARE(l.Mode, ThumbMode::Grid);
    const QPoint units[] = {{-1, -1}, {39, -1}, {79, -1}, {119, -1}, {-1, 39}, {39, 39}};
    const QPoint pixels[] = {{10, 10}, {50, 10}, {90, 10}, {130, 10}, {10, 50}, {50, 50}};
    for (int i = 0; i < 6; ++i) {
      QCOMPARE(QPoint(l.Cells[i].Left, l.Cells[i].Top), units[i]);
      QCOMPARE(l.Cells[i].Width, 30);
      QCOMPARE(l.Cells[i].Height, 30);
      // On screen after the scroll step (position 0), within the mapping's rounding.
      const QPoint d = PixelTopLeft(l, i) - pixels[i];
      QVERIFY2(std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1, qPrintable(QString::number(i)));
    }
    QCOMPARE(l.ColCount, 4);
    QCOMPARE(l.RowCount, 2);
    // The hit test: inside a cell, in a gap, below the last row.
    QCOMPARE(CellAt(l.View, l.Cells, 65, 25), 1);
    QCOMPARE(CellAt(l.View, l.Cells, 25, 65), 4);
    QCOMPARE(CellAt(l.View, l.Cells, 45, 25), -1);
    QCOMPARE(CellAt(l.View, l.Cells, 25, 200), -1);
  }

  // A strip of height 100: cells down at y = 10, 50; the third (y = 90) starts
  // column two. Scale 299 / 300 again, centre (139, 39).
  void GridStripCells() {
    ThumbLayoutInput in = GridInput(300, 100, 5);
    in.Strip = true;
    const ThumbLayout l = LayoutThumbs(in);
    QVERIFY(l.Placed);
    const QPoint units[] = {{-1, -1}, {-1, 39}, {39, -1}, {39, 39}, {79, -1}};
    for (int i = 0; i < 5; ++i) QCOMPARE(QPoint(l.Cells[i].Left, l.Cells[i].Top), units[i]);
    QCOMPARE(l.RowCount, 2);
    QCOMPARE(l.ColCount, 3);
  }

  // Fixed cells: the panel's width less the margins, the reference image's
  // proportions, ties rounded to even, never 0.
  void FixedCells() {
    struct Case {
      int refW, refH, cw, ch;
    } cases[] = {{400, 100, 180, 45}, {360, 5, 180, 2}, {1000, 1, 180, 1}, {180, 180, 180, 180}};
    for (const Case& c : cases) {
      ThumbLayoutInput in = GridInput(200, 400, 3, 10, 10);
      in.MultiRows = false;
      in.Images[1] = {c.refW, c.refH};
      const ThumbLayout l = LayoutThumbs(in);
      QVERIFY(l.Placed);
      QCOMPARE(l.Mode, ThumbMode::Fixed);
      QCOMPARE(l.CellPixelWidth, c.cw);
      QCOMPARE(l.CellPixelHeight, c.ch);
      QCOMPARE(l.RowCount, 4);
      // Stacked with 10 pixels between.
      QCOMPARE(PixelTopLeft(l, 1).y() - PixelTopLeft(l, 0).y(), c.ch + 10);
    }
    // A strip: the height less the margins, the width by proportion.
    ThumbLayoutInput in = GridInput(600, 100, 3, 300, 200);
    in.MultiRows = false;
    in.Strip = true;
    const ThumbLayout l = LayoutThumbs(in);
    QCOMPARE(l.CellPixelHeight, 80);
    QCOMPARE(l.CellPixelWidth, 120);
    QCOMPARE(PixelTopLeft(l, 1).x() - PixelTopLeft(l, 0).x(), 130);
  }

  // Natural size: the widest picture spans the panel less its margins; cells
  // are the pictures' own sizes (at least a thumb) in image pixels.
  void NaturalSizeCells() {
    ThumbLayoutInput in = GridInput(220, 400, 3);
    in.MultiRows = false;
    in.DifferentSize = true;
    in.Images = {{400, 100}, {100, 50}, {20, 20}};
    const ThumbLayout l = LayoutThumbs(in);
    QVERIFY(l.Placed);
    QCOMPARE(l.Mode, ThumbMode::NaturalSize);
    QCOMPARE(l.Cells[0].Width, 400);
    QCOMPARE(l.Cells[1].Height, 50);
    QCOMPARE(l.Cells[2].Width, 30);
    QCOMPARE(l.Cells[2].Height, 30);
    const TRect first = CellPixelRect(l.View, l.Cells[0]);
    QVERIFY(std::abs((first.Right - first.Left) - 200) <= 1);  // spans W - 2I
    QVERIFY(std::abs(PixelTopLeft(l, 1).y() - first.Bottom - 10) <= 1);
  }

  void NothingToLayOut() {
    QVERIFY(!LayoutThumbs(GridInput(200, 300, 0)).Placed);
    QVERIFY(!LayoutThumbs(GridInput(200, 300, 3, 0, 10)).Placed);  // no widths in a vertical list
    QVERIFY(!LayoutThumbs(GridInput(0, 300, 3)).Placed);
  }

  // Position 0 shows the start; Max brings the last row's leading edge to the top.
  void ScrollExtent() {
    ThumbLayoutInput in = GridInput(200, 100, 20);  // five rows of four
    ThumbLayout l = LayoutThumbs(in);
    QVERIFY(std::abs(PixelTopLeft(l, 0).y() - 10) <= 1);
    in.ScrollPosition = in.ScrollMax;
    l = LayoutThumbs(in);
    QVERIFY(std::abs(PixelTopLeft(l, 19).y()) <= 1);
    QVERIFY(!IsCellVisible(l.View, l.Cells[0]));
    // The position for an item brings its row to the start: (Top + g) / ScrollMaxY
    // of the bar, which lands it within a few pixels of the edge.
    in.ScrollPosition = ScrollPositionFor(l, 8, false, in.ScrollMax);
    QCOMPARE(in.ScrollPosition, 11);  // Round((79 + 10) / 159 * 20)
    l = LayoutThumbs(in);
    QVERIFY(IsCellVisible(l.View, l.Cells[8]));
    QVERIFY(!IsCellVisible(l.View, l.Cells[4]));
    QVERIFY(std::abs(PixelTopLeft(l, 8).y()) <= 10);
    QCOMPARE(WheelStep(20, 5), 4);
    QCOMPARE(WheelStep(3, 5), 1);
  }

  void PicturesAreDrawnInTheirCells() {
    TRasImageList list = Layers(3);
    *list[1]->Mask = Bitmap(60, 40);
    FillBitmapColor(*list[1]->Mask, clWhite);
    TRasListBoxFrame f;
    f.resize(220, 300);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.SetList(&list);
    const Bitmap& b = f.pbRas->RenderBitmap();
    for (int i : {0, 2}) {
      const QPoint c = CellCentre(f, i);
      QCOMPARE(PixelAt(b, c.x(), c.y()), ColorToPixel(RGBColor(static_cast<uint8_t>(200 - 20 * i),
                                                               40, static_cast<uint8_t>(20 * i))));
    }
    // Cell 1 shows its mask thumbnail (30 pixels, the whole cell here) in a white box.
    const TRect m = MaskPixelRect(f.Layout().View, f.Thumbs()[1]);
    QCOMPARE(PixelAt(b, m.Left, m.Top), ColorToPixel(clWhite));
    // An empty list: black and nothing else.
    TRasImageList none;
    f.SetList(&none);
    QCOMPARE(PixelAt(f.pbRas->RenderBitmap(), 20, 20), ColorToPixel(clBlack));
    QCOMPARE(f.ItemIndex(), 0);  // unchanged: nothing to select
    f.SetList(nullptr);
  }

  void ClicksSelectCheckAndReport() {
    TRasImageList list = Layers(4);
    TRasListBoxFrame f;
    f.SetEnableCheckBox(true);
    f.SetThumbWidth(80);
    f.SetThumbHeight(80);
    f.resize(220, 300);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.SetList(&list);
    QStringList log;
    f.OnClickThumb = [&](QObject*, TRasImage&, int i) { log << QString("thumb %1").arg(i); };
    f.OnClickImage = [&](QObject*, TRasImage&, int i) { log << QString("image %1").arg(i); };
    f.OnClickCheck = [&](QObject*) { log << "check"; };
    f.OnClickImageOutside = [&](QObject*) { log << "outside"; };

    // The check box of an unselected item: selected first, then toggled.
    const TRect box = CheckPixelRect(f.Layout().View, f.Thumbs()[2]);
    const QPoint inBox((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    QTest::mouseClick(f.pbRas, Qt::LeftButton, {}, inBox);
    QCOMPARE(log, QStringList({"thumb 2", "check"}));
    QVERIFY(!list[2]->Visible);
    QVERIFY(!f.GetChecked(2));
    QCOMPARE(f.CheckedCount(), 3);
    QTest::mouseClick(f.pbRas, Qt::LeftButton, {}, inBox);
    QVERIFY(list[2]->Visible);

    // The picture's centre fires OnClickImage; a corner of the cell does not.
    log.clear();
    QTest::mouseClick(f.pbRas, Qt::LeftButton, {}, CellCentre(f, 1));
    QCOMPARE(log, QStringList({"thumb 1", "image 1"}));
    log.clear();
    const TRect cell = CellPixelRect(f.Layout().View, f.Thumbs()[3]);
    QTest::mouseClick(f.pbRas, Qt::LeftButton, {}, QPoint(cell.Right - 3, cell.Bottom - 3));
    QCOMPARE(log, QStringList({"thumb 3"}));
    // Below the last cell: outside, the selection stays.
    log.clear();
    QTest::mouseClick(f.pbRas, Qt::LeftButton, {}, QPoint(100, 280));
    QCOMPARE(log, QStringList({"outside"}));
    QCOMPARE(f.ItemIndex(), 3);
    // A layer hidden elsewhere shows unchecked at the next paint.
    list[0]->Visible = false;
    f.pbRas->PaintNow();
    QVERIFY(!f.GetChecked(0));
  }

  void DragReordersWithAMarkerAndOnlyOntoAnotherItem() {
    TRasImageList list = Layers(6);
    TRasListBoxFrame f;
    f.AllowReorder = true;
    f.resize(220, 300);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.SetList(&list);
    QStringList log;
    f.OnOrderChange = [&](QObject*, TRasImage& l, int i) {
      log << QString("%1 at %2").arg(QString::fromStdString(l.Name)).arg(i);
    };
    const QPoint from = CellCentre(f, 0), to = CellCentre(f, 3);
    Send(f.pbRas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(f.Dragging());
    Send(f.pbRas, QEvent::MouseMove, from + QPoint(3, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(f.DropTarget(), -1);  // still over itself
    Send(f.pbRas, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(f.DropTarget(), 3);
    Send(f.pbRas, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(Names(list), QString("L1,L2,L3,L0,L4,L5"));
    QCOMPARE(log, QStringList({"L0 at 3"}));
    QCOMPARE(f.ItemIndex(), 3);
    QVERIFY(!f.Dragging());

    // Dropped on itself, or with Ctrl held: nothing moves, no event.
    log.clear();
    const QPoint c2 = CellCentre(f, 2);
    Send(f.pbRas, QEvent::MouseButtonPress, c2, Qt::LeftButton, Qt::LeftButton);
    Send(f.pbRas, QEvent::MouseButtonRelease, c2, Qt::LeftButton, Qt::NoButton);
    Send(f.pbRas, QEvent::MouseButtonPress, c2, Qt::LeftButton, Qt::LeftButton,
         Qt::ControlModifier);
    QVERIFY(!f.Dragging());
    Send(f.pbRas, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    Send(f.pbRas, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton,
         Qt::ControlModifier);
    QCOMPARE(Names(list), QString("L1,L2,L3,L0,L4,L5"));
    QVERIFY(log.isEmpty());

    // Released outside the list: handed to the owner with the press's state.
    int outsideIndex = -1;
    Qt::KeyboardModifiers outsideMods = Qt::ShiftModifier;
    f.OnDragOutside = [&](const QPoint&, int i, Qt::MouseButtons, Qt::KeyboardModifiers m) {
      outsideIndex = i;
      outsideMods = m;
    };
    Send(f.pbRas, QEvent::MouseButtonPress, CellCentre(f, 4), Qt::LeftButton, Qt::LeftButton);
    Send(f.pbRas, QEvent::MouseButtonRelease, QPoint(-40, 10), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(outsideIndex, 4);
    QCOMPARE(outsideMods, Qt::KeyboardModifiers(Qt::NoModifier));
    QCOMPARE(Names(list), QString("L1,L2,L3,L0,L4,L5"));
  }

  void WheelKeysAndTopIndex() {
    TRasImageList list = Layers(40, 30, 30);
    TRasListBoxFrame f;
    f.resize(220, 200);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.SetList(&list);
    QCOMPARE(f.VScrollBar1->maximum(), 40);
    const int step = WheelStep(40, f.RowCount());
    QVERIFY(step > 1);
    QWheelEvent down(QPointF(50, 50), QPointF(f.mapToGlobal(QPoint(50, 50))), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.pbRas, &down);
    QCOMPARE(f.VScrollBar1->value(), step);
    QVERIFY(CellPixelRect(f.Layout().View, f.Thumbs()[0]).Top < -10);
    QTest::keyClick(f.stRasName, Qt::Key_Up);
    QCOMPARE(f.VScrollBar1->value(), step - 1);
    QTest::keyClick(f.VScrollBar1, Qt::Key_End);
    QCOMPARE(f.VScrollBar1->value(), 40);
    QTest::keyClick(f.VScrollBar1, Qt::Key_PageUp);  // swallowed
    QCOMPARE(f.VScrollBar1->value(), 40);
    // TopIndex wraps modulo the count; a negative value means 0.
    f.SetTopIndex(0);
    const int at0 = f.VScrollBar1->value();
    f.SetTopIndex(39);
    f.SetTopIndex(-3);
    QCOMPARE(f.VScrollBar1->value(), at0);
    f.SetTopIndex(40 + 36);
    const int at36 = f.VScrollBar1->value();
    QVERIFY(at36 > 0);
    QVERIFY(f.IsItemVisible(36));
    // Selecting an item out of sight scrolls to it.
    f.SetTopIndex(0);
    f.SelectItem(39);
    QVERIFY(f.IsItemVisible(39));
  }

  void RenameAndThumbSize() {
    TRasImageList list = Layers(2);
    TRasListBoxFrame f;
    f.resize(200, 200);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.SetList(&list);
    f.AskText = [](const QString&, const QString&, QString& v) {
      v = QString(300, QChar('n'));
      return true;
    };
    QTest::mouseClick(f.stRasName, Qt::LeftButton);
    QCOMPARE(list[0]->Name.size(), size_t{255});
    QCOMPARE(f.stRasName->text(), QString("0) ") + QString(255, QChar('n')));
    f.AskText = [](const QString&, const QString&, QString&) { return false; };
    f.RenameClick();
    QCOMPARE(list[0]->Name.size(), size_t{255});

    f.SetThumbWidth(10);
    QCOMPARE(f.ThumbWidth(), 30);
    f.AskSize = [](int& w, int& h) {
      w = 12;
      h = 64;
      return true;
    };
    f.DefineThumbSizeClick();
    QCOMPARE(f.ThumbWidth(), 30);
    QCOMPARE(f.ThumbHeight(), 64);
  }
};

QTEST_MAIN(ThumbListTest)
#include "thumb_list_test.moc"
