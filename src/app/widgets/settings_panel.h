// pnlSettings: the tool settings panel above the layer list. It edits the
// brush (size, strength, smoothness) or the brightness / contrast /
// saturation of the active layer: three rows of track bar and edit box, a
// header, the colour swatches, a live preview and "Apply Settings" /
// "Reset Settings".
#pragma once
#include <QFrame>

#include "engine/colour.h"

class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

namespace tv::app {

class TRasFrame;
class TToolController;

inline constexpr int kSettingsNone = 0;
inline constexpr int kSettingsBrush = 1;
inline constexpr int kSettingsCorrection = 2;

class TSettingsPanel : public QFrame {
  Q_OBJECT

 public:
  TSettingsPanel(TRasFrame& frame, TToolController& tools, QWidget* parent);

  int SettingKind() const { return kind_; }
  // 0 hides the panel; 1 the brush group (only with a brush); 2 the correction group.
  void ShowSettings(int kind);
  // "Apply Settings" (sbGetSetting) and "Reset Settings" (sbReset).
  void ApplySettings();
  void ResetSettings();
  void SetForeColor(TColor c);
  void SetBackColor(TColor c);
  void SetMonoColor(bool mono);
  // Rebuilds the brush from its source with the current values.
  void BuildBrush();
  // Draws the preview again for a new target (the active-layer tab changed).
  void RefreshPreview();

  QSlider* Track(int row) const { return track_[row - 1]; }
  QLineEdit* Edit(int row) const { return edit_[row - 1]; }
  QToolButton* ApplyButton() const { return sbGetSetting; }
  QLabel* Preview() const { return pbBrush; }

 protected:
  // A click on the preview switches the brush's colour mode.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void RowChanged(int row);
  void EditChanged(int row);
  void UpdatePreview(bool live);
  void PaintSwatches();

  TRasFrame& frame_;
  TToolController& tools_;
  int kind_ = kSettingsNone;
  bool loading_ = false;
  QLabel* stSettingHead;
  QLabel* label_[3];
  QSlider* track_[3];
  QLineEdit* edit_[3];
  QToolButton* shpFore;
  QToolButton* shpBack;
  QLabel* pbBrush;
  QToolButton* sbGetSetting;
  QToolButton* sbReset;
};

}  // namespace tv::app
