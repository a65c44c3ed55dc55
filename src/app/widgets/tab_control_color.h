// TTabControlColor: a tab bar whose tabs are filled with colours from a
// palette of 255 entries; the selected tab is underlined and carries a small
// white triangle in its top-right corner.
#pragma once
#include <QTabBar>
#include <array>
#include <cstdint>
#include <random>

#include "engine/colour.h"

namespace tv::app {

enum class TNoYesFlag { no, yes };

class TTabControlColor : public QTabBar {
  Q_OBJECT

 public:
  explicit TTabControlColor(QWidget* parent = nullptr);

  TNoYesFlag RandomColor() const { return randomColor_; }
  void SetRandomColor(TNoYesFlag v);
  TNoYesFlag AutoFontColor() const { return autoFontColor_; }
  void SetAutoFontColor(TNoYesFlag v);
  // The font colour of every tab while AutoFontColor is no.
  TColor CanvasFontColor = clBlack;

  // palette[index mod 255] := colour, and that tab is redrawn at once.
  void SetTabColor(int index, TColor colour);
  TColor TabColor(int index) const { return palette_[static_cast<size_t>(index) % kPaletteSize]; }
  // The font colour the rule gives for a fill colour.
  TColor FontColorFor(TColor fill) const;
  // Rebuilds the palette from the generator (seeded from the clock when asked).
  void BuildPalette(bool freshSeed);

  static constexpr size_t kPaletteSize = 255;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  QSize tabSizeHint(int index) const override;

 private:
  std::array<TColor, kPaletteSize> palette_{};
  std::minstd_rand rng_;
  TNoYesFlag randomColor_ = TNoYesFlag::no;
  TNoYesFlag autoFontColor_ = TNoYesFlag::no;
};

}  // namespace tv::app
