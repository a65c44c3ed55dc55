/*
 * A tab bar that paints every tab itself, filling tab i with palette entry i mod 255 and writing
 * its text either in CanvasFontColor or in a colour derived from the fill. The palette comes from
 * a minstd_rand generator. BuildPalette(false) continues the generator's current sequence,
 * SetRandomColor(no) first resets it to the default seed, and a yes or F1 reseeds it from the
 * clock. SetTabColor overrides single entries until the palette is next rebuilt. Painting, the
 * size hint and key handling all read the same palette and flags, so any change to them calls
 * update or repaint to redraw.
 */
#include "app/widgets/tab_control_color.h"

#include <QKeyEvent>
#include <QPainter>
#include <chrono>

#include "app/widgets/bitmap_view.h"

namespace tv::app {

TTabControlColor::TTabControlColor(QWidget* parent) : QTabBar(parent) {
  setDrawBase(false);
  setExpanding(false);
  BuildPalette(false);
}

// The draw order matters for repeatability: with one seed, one order of draws gives one palette,
// and changing the order changes every colour.
void TTabControlColor::BuildPalette(bool freshSeed) {
  if (freshSeed)
    rng_.seed(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  // 85 levels per channel, step 255 div 85 = 3: every channel is a multiple
  // of 3 in 3..255. Blue is drawn first, then green, then red.
  std::uniform_int_distribution<int> level(0, 84);
  for (auto& entry : palette_) {
    const int b = level(rng_);
    const int g = level(rng_);
    const int r = level(rng_);
    entry = RGBColor(static_cast<uint8_t>((r + 1) * 3), static_cast<uint8_t>((g + 1) * 3),
                     static_cast<uint8_t>((b + 1) * 3));
  }
}

void TTabControlColor::SetRandomColor(TNoYesFlag v) {
  randomColor_ = v;
  // The generator is default-seeded at construction too, so choosing no brings back the palette
  // the control started with.
  if (v == TNoYesFlag::no) rng_.seed(std::minstd_rand::default_seed);
  BuildPalette(v == TNoYesFlag::yes);
  update();
}

void TTabControlColor::SetAutoFontColor(TNoYesFlag v) {
  autoFontColor_ = v;
  update();
}

TColor TTabControlColor::FontColorFor(TColor fill) const {
  if (autoFontColor_ == TNoYesFlag::no) return CanvasFontColor;
  // The inverse of the fill with the bits of 80 set in every channel.
  const auto channel = [](uint8_t c) { return static_cast<uint8_t>((255 - c) | 80); };
  return RGBColor(channel(ColorRed(fill)), channel(ColorGreen(fill)), channel(ColorBlue(fill)));
}

void TTabControlColor::SetTabColor(int index, TColor colour) {
  if (index < 0) return;
  // Indices wrap: tab 300 writes slot 45, the slot tab 45 also reads. The repaint is synchronous
  // and limited to that tab's rectangle, and a tab that does not exist yet gets no repaint.
  palette_[static_cast<size_t>(index) % kPaletteSize] = colour;
  if (index < count()) repaint(tabRect(index));
}

QSize TTabControlColor::tabSizeHint(int index) const {
  // Room for the selection triangle beside the text.
  const QSize s = QTabBar::tabSizeHint(index);
  // The 16 extra pixels hold the triangle, which spans from right()-15 to right()-2.
  return {s.width() + 16, s.height()};
}

void TTabControlColor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFont base = font();
  for (int i = 0; i < count(); ++i) {
    const QRect r = tabRect(i);
    const TColor fill = TabColor(i);
    p.setPen(ToQColor(fill));
    p.setBrush(ToQColor(fill));
    // Pulled in by one pixel because the outline pen adds one pixel to the right and bottom, so
    // the box covers exactly r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QFont f = base;
    const bool selected = i == currentIndex();
    f.setUnderline(selected);
    p.setFont(f);
    p.setPen(ToQColor(FontColorFor(fill)));
    // The clip keeps long text inside its own tab, and restore drops it again before the triangle
    // and the next tab are drawn.
    p.save();
    p.setClipRect(r);
    // The selected tab's text sits 3 pixels higher; y is taken from the bar's top, not from
    // r.top().
    const int y = selected ? 2 : 5;
    p.drawText(QRect(r.left() + 3, y, r.width() - 3, r.height() - y), Qt::AlignLeft | Qt::AlignTop,
               tabText(i));
    p.restore();
    if (selected) {
      const QPoint tri[3] = {{r.right() - 15, r.top() + 2},
                             {r.right() - 2, r.top() + 15},
                             {r.right() - 2, r.top() + 2}};
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawPolygon(tri, 3);
    }
  }
  p.setFont(base);
}

void TTabControlColor::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Home:
      // The control must not act on Home: the editor uses it.
      e->ignore();
      return;
    case Qt::Key_F1:
      // F1 rebuilds from the clock but leaves randomColor_ as it is.
      BuildPalette(true);
      update();
      return;
    case Qt::Key_F2:
      SetAutoFontColor(TNoYesFlag::yes);
      return;
    case Qt::Key_F3:
      SetAutoFontColor(TNoYesFlag::no);
      return;
    default:
      QTabBar::keyPressEvent(e);
  }
}

}  // namespace tv::app
