/*
 * Builds and drives a side panel with three slider-and-edit rows, foreground and background colour
 * swatches and a preview picture; the rows edit either the brush (size, strength, smooth) or a
 * brightness, contrast and saturation correction. ShowSettings picks the kind and loads the rows
 * with loading_ set, so the valueChanged signals it causes are ignored. After that, RowChanged
 * copies a slider into its edit; for the brush it also writes the tool settings at once and
 * rebuilds the brush, and for a correction it only redraws the preview with the values applied.
 * Typed values flow back through EditChanged into the sliders. ApplySettings commits through the
 * frame's action runner: it writes the brush values again, or it saves undo and applies the
 * correction to the target bitmap.
 */
#include "app/widgets/settings_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/bitmap_view.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "engine/transformer.h"

namespace tv::app {

namespace {

// Fixed height shared by the preview label and the bitmap drawn into it.
constexpr int kPreviewHeight = 90;

// The correction rows in their order: brightness, contrast, saturation.
void ApplyCorrection(Bitmap& target, const int values[3]) {
  TRasProcessor p;
  for (int row = 0; row < 3; ++row) {
    // Each value is clamped and split into magnitude and direction, and the three rows act in turn
    // on the same bitmap. For example, -40 on the contrast row calls Contrast with amount 40 and
    // decrease true, and a row at 0 is skipped entirely.
    const int v = std::clamp(values[row], -255, 255);
    if (v == 0) continue;
    const auto amount = static_cast<uint8_t>(std::abs(v));
    const bool decrease = v < 0;
    if (row == 0) p.Brightness(&target, amount, decrease);
    if (row == 1) p.Contrast(&target, amount, decrease);
    if (row == 2) p.Saturation(&target, amount, decrease);
  }
}

}  // namespace

TSettingsPanel::TSettingsPanel(TRasFrame& frame, TToolController& tools, QWidget* parent)
    : QFrame(parent), frame_(frame), tools_(tools) {
  setObjectName(QStringLiteral("pnlSettings"));
  setFrameShape(QFrame::StyledPanel);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(4, 4, 4, 4);
  col->setSpacing(3);
  stSettingHead = new QLabel(Tr("Setting Name"), this);
  stSettingHead->setObjectName(QStringLiteral("stSettingHead"));
  QFont bold = stSettingHead->font();
  bold.setBold(true);
  stSettingHead->setFont(bold);
  col->addWidget(stSettingHead);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  // Signals carry the 1-based row number. ShowSettings sets every row's range and value before the
  // panel is shown, so the ones set here are overwritten.
  for (int i = 0; i < 3; ++i) {
    label_[i] = new QLabel(this);
    track_[i] = new QSlider(Qt::Horizontal, this);
    track_[i]->setObjectName(QStringLiteral("tkbar%1").arg(i + 1));
    track_[i]->setRange(1, 255);
    track_[i]->setValue(125);
    edit_[i] = new QLineEdit(QStringLiteral("255"), this);
    edit_[i]->setObjectName(QStringLiteral("ed%1").arg(i + 1));
    // Wide enough for a sign and four digits, plus 10 pixels.
    edit_[i]->setFixedWidth(edit_[i]->fontMetrics().horizontalAdvance(QStringLiteral("-0000")) +
                            10);
    grid->addWidget(label_[i], i, 0);
    grid->addWidget(track_[i], i, 1);
    grid->addWidget(edit_[i], i, 2);
    const int row = i + 1;
    connect(track_[i], &QSlider::valueChanged, this, [this, row] { RowChanged(row); });
    // Releasing a slider commits only when a row changed since the last load or apply, because
    // RowChanged is what enables sbGetSetting.
    connect(track_[i], &QSlider::sliderReleased, this, [this] {
      if (sbGetSetting->isEnabled()) ApplySettings();
    });
    // EditChanged moves the slider, and its valueChanged signal then runs RowChanged for the same
    // row.
    connect(edit_[i], &QLineEdit::editingFinished, this, [this, row] { EditChanged(row); });
  }
  col->addLayout(grid);

  auto* row = new QHBoxLayout;
  const auto swatch = [this](const char* name, const char* hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(Tr(hint));
    b->setFixedSize(22, 22);
    b->setAutoRaise(false);
    return b;
  };
  shpFore = swatch("shpFore", "Foreground Color");
  shpBack = swatch("shpBack", "Background Color");
  auto* swatches = new QVBoxLayout;
  swatches->addWidget(shpFore);
  swatches->addWidget(shpBack);
  swatches->addStretch();
  row->addLayout(swatches);
  pbBrush = new QLabel(this);
  pbBrush->setObjectName(QStringLiteral("pbBrush"));
  pbBrush->setToolTip(Tr("Click Here to Change Brush Mode"));
  pbBrush->setAlignment(Qt::AlignCenter);
  pbBrush->setFixedHeight(kPreviewHeight);
  // Lets eventFilter turn clicks on the preview into a mono/colour toggle.
  pbBrush->installEventFilter(this);
  row->addWidget(pbBrush, 1);
  col->addLayout(row);

  auto* buttons = new QHBoxLayout;
  sbGetSetting = new QToolButton(this);
  sbGetSetting->setObjectName(QStringLiteral("sbGetSetting"));
  sbGetSetting->setText(Tr("Apply Settings"));
  sbReset = new QToolButton(this);
  sbReset->setObjectName(QStringLiteral("sbReset"));
  sbReset->setText(Tr("Reset Settings"));
  for (QToolButton* b : {sbGetSetting, sbReset}) {
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(b);
  }
  col->addLayout(buttons);
  // Stays disabled until a row changes.
  sbGetSetting->setEnabled(false);
  connect(sbGetSetting, &QToolButton::clicked, this, [this] { ApplySettings(); });
  connect(sbReset, &QToolButton::clicked, this, [this] { ResetSettings(); });
  // An empty result from PickColor leaves the colour as it was.
  connect(shpFore, &QToolButton::clicked, this, [this] {
    if (auto c = frame_.Dialogs().PickColor(Tr("Foreground Color"), tools_.Settings().ForeColor))
      SetForeColor(*c);
  });
  connect(shpBack, &QToolButton::clicked, this, [this] {
    if (auto c = frame_.Dialogs().PickColor(Tr("Background Color"), tools_.Settings().BackColor))
      SetBackColor(*c);
  });
  PaintSwatches();
  // Starts hidden; ShowSettings shows it for a kind other than kSettingsNone.
  hide();
}

bool TSettingsPanel::eventFilter(QObject* watched, QEvent* e) {
  // Only the brush kind reacts; the event is still passed on, so the label handles it as usual.
  if (watched == pbBrush && e->type() == QEvent::MouseButtonRelease && kind_ == kSettingsBrush)
    SetMonoColor(!tools_.Settings().Brush.MonoColor);
  return QFrame::eventFilter(watched, e);
}

void TSettingsPanel::PaintSwatches() {
  const auto fill = [](QToolButton* b, TColor c) {
    // The swatch colour is set through a style sheet built from the colour's name.
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #888; }")
                         .arg(ToQColor(c).name()));
  };
  fill(shpFore, tools_.Settings().ForeColor);
  fill(shpBack, tools_.Settings().BackColor);
}

void TSettingsPanel::ShowSettings(int kind) {
  // The right panel stays as the user left it: a hidden one shows the
  // settings when it is shown again.
  kind_ = kind;
  if (kind == kSettingsNone) {
    hide();
    return;
  }
  // setRange and setValue below emit valueChanged; loading_ makes RowChanged ignore those signals.
  // Every return path must clear it again, or later slider moves would be ignored.
  loading_ = true;
  if (kind == kSettingsBrush) {
    // An empty brush is built from the current settings first; if it is still empty, the panel is
    // left as it was, but kind_ has already changed.
    if (tools_.Settings().Brush.Empty()) BuildBrush();
    if (tools_.Settings().Brush.Empty()) {
      loading_ = false;
      return;
    }
    stSettingHead->setText(Tr("Brush") + TrFormat("[ %1 ]", tools_.Settings().Brush.Brush().Name));
    const TRect& all = frame_.ScrollRect();
    // Size may go up to the shorter side of the frame's scroll rect, and never below 1; for
    // example, 800×600 gives 600.
    const int maxSize = std::max(1, std::min(all.Right - all.Left, all.Bottom - all.Top));
    const char* names[3] = {"Size", "Strength", "Smooth"};
    const TToolSettings& s = tools_.Settings();
    const int values[3] = {s.Size, s.Strength, s.Smooth};
    const int maxima[3] = {maxSize, 255, 255};
    for (int i = 0; i < 3; ++i) {
      label_[i]->setText(Tr(names[i]));
      track_[i]->setRange(1, maxima[i]);
      track_[i]->setValue(values[i]);
      // Takes the slider's value after it was clamped to the range, so a stored Size of 900 with a
      // maximum of 600 shows 600.
      edit_[i]->setText(QString::number(track_[i]->value()));
    }
  } else {
    stSettingHead->setText(Tr("Bri. Contr. Satur."));
    const char* names[3] = {"Bright.", "Contrast", "Saturation"};
    for (int i = 0; i < 3; ++i) {
      label_[i]->setText(Tr(names[i]));
      track_[i]->setRange(-255, 255);
      track_[i]->setValue(0);
      edit_[i]->setText(QStringLiteral("0"));
    }
  }
  // Loaded values are the current ones, so there is nothing to apply yet.
  sbGetSetting->setEnabled(false);
  loading_ = false;
  PaintSwatches();
  show();
  UpdatePreview(false);
}

void TSettingsPanel::RowChanged(int row) {
  if (loading_) return;
  sbGetSetting->setEnabled(true);
  // row is 1-based, while the arrays are 0-based.
  edit_[row - 1]->setText(QString::number(track_[row - 1]->value()));
  if (kind_ == kSettingsBrush) {
    // The brush rows take effect at once: the next stamp paints with them.
    TToolSettings& s = tools_.Settings();
    // Size is kept at least 1 and Strength within a byte.
    s.Size = std::max(track_[0]->value(), 1);
    s.Strength = static_cast<uint8_t>(std::clamp(track_[1]->value(), 0, 255));
    s.Smooth = track_[2]->value();
    // Only the Size and Strength rows rebuild the brush; the Smooth row is only stored.
    if (row <= 2) BuildBrush();
    return;
  }
  // Correction rows change only the preview; the image is changed by ApplySettings.
  if (kind_ == kSettingsCorrection) UpdatePreview(true);
}

void TSettingsPanel::EditChanged(int row) {
  QSlider* t = track_[row - 1];
  QLineEdit* e = edit_[row - 1];
  const QString text = e->text().trimmed();
  // An empty edit gets back the slider's value.
  if (text.isEmpty()) {
    e->setText(QString::number(t->value()));
    return;
  }
  // A minus sign anywhere means the row's minimum.
  if (text.contains(QLatin1Char('-'))) {
    t->setValue(t->minimum());
    e->setText(QString::number(t->minimum()));
    return;
  }
  bool ok = false;
  // Only whole numbers parse, so "1.5" or "abc" get the slider's value back. A number out of range
  // is clamped and written back: "999" on a 1..255 row becomes 255.
  const long long v = text.toLongLong(&ok);
  if (!ok) {
    e->setText(QString::number(t->value()));
    return;
  }
  const int clamped = static_cast<int>(std::clamp<long long>(v, t->minimum(), t->maximum()));
  if (clamped != v) e->setText(QString::number(clamped));
  // When the value really changes, this fires RowChanged, which rewrites the edit and, for the
  // brush, the settings.
  t->setValue(clamped);
}

void TSettingsPanel::ApplySettings() {
  // Disabled first, so it also stays disabled when there are no layers.
  sbGetSetting->setEnabled(false);
  if (frame_.Layers().empty()) return;
  frame_.Actions().Run(Tr("Apply Settings"), [this] {
    if (kind_ == kSettingsBrush) {
      const DialogScope open(tools_.InDialog);
      tools_.Settings().Size = std::max(track_[0]->value(), 1);
      tools_.Settings().Strength = static_cast<uint8_t>(std::clamp(track_[1]->value(), 0, 255));
      tools_.Settings().Smooth = track_[2]->value();
      BuildBrush();
    } else if (kind_ == kSettingsCorrection) {
      const PRasImage layer = frame_.ActiveLayer();
      Bitmap* target = tools_.TargetBitmap();
      if (!layer || !target || !target->HasPixels()) return;
      // Undo is saved only after the layer and target checked out, and before the target changes.
      frame_.SaveUndo(layer);
      const int values[3] = {track_[0]->value(), track_[1]->value(), track_[2]->value()};
      ApplyCorrection(*target, values);
      frame_.LayersChanged();
      // Redrawn from the corrected target without live values, so the correction is not shown
      // twice.
      UpdatePreview(false);
    }
  });
}

// Each slider goes to the middle of its range by integer division: -255..255 gives 0, 1..255 gives
// 128. Each change goes through RowChanged.
void TSettingsPanel::ResetSettings() {
  for (int i = 0; i < 3; ++i)
    track_[i]->setValue((track_[i]->minimum() + track_[i]->maximum()) / 2);
}

void TSettingsPanel::SetForeColor(TColor c) {
  tools_.Settings().ForeColor = c;
  // The preview is redrawn only when Recolour reports that the brush changed.
  if (tools_.Settings().Brush.Recolour(c)) UpdatePreview(false);
  PaintSwatches();
}

void TSettingsPanel::SetBackColor(TColor c) {
  tools_.Settings().BackColor = c;
  PaintSwatches();
}

void TSettingsPanel::SetMonoColor(bool mono) {
  // With no brush there is nothing to switch.
  if (tools_.Settings().Brush.Empty()) return;
  tools_.Settings().Brush.MonoColor = mono;
  BuildBrush();
}

void TSettingsPanel::BuildBrush() {
  TToolSettings& s = tools_.Settings();
  s.Brush.Build(s.Size, s.Strength, s.ForeColor);
  // The preview is redrawn only while the brush settings are on screen.
  if (kind_ == kSettingsBrush && isVisible()) UpdatePreview(false);
}

void TSettingsPanel::RefreshPreview() {
  if (kind_ != kSettingsNone && isVisible()) UpdatePreview(false);
}

void TSettingsPanel::UpdatePreview(bool live) {
  // The box is at least 60 pixels wide even before the label has been laid out.
  const int w = std::max(pbBrush->width(), 60), h = kPreviewHeight;
  Bitmap box(w, h);
  TRasPainter& painter = frame_.Painter();
  TRasTransformer transformer;
  if (kind_ == kSettingsBrush && !tools_.Settings().Brush.Empty()) {
    const TRasImage& brush = tools_.Settings().Brush.Brush();
    // A live preview is drawn over black; otherwise over the painter's background colour.
    painter.FillColor(box, live ? clBlack : painter.FBackgroundColor);
    // The brush fitted into the box, keeping its proportions.
    const double f = std::min(static_cast<double>(w) / brush.Image->Width(),
                              static_cast<double>(h) / brush.Image->Height());
    // With a 120×90 box and a 40×60 brush, f = min(3.0, 1.5) = 1.5, so image and mask both scale
    // to 60×90 and fill the height.
    TRasImage p;
    p.Image = std::make_unique<Bitmap>();
    p.Mask = std::make_unique<Bitmap>();
    transformer.ScaleTo(brush.Image.get(), p.Image.get(), f);
    transformer.ScaleTo(brush.Mask.get(), p.Mask.get(), f);
    // Live previews use the Strength slider as the alpha, not the brush's stored alpha.
    p.Alpha = live ? static_cast<uint8_t>(std::clamp(track_[1]->value(), 0, 255)) : brush.Alpha;
    p.TransparentColor = clNone;
    // Stamped at the centre of the box.
    painter.PaintBitmap_Brush(p, {w / 2, h / 2}, nullptr, box);
    PaintText(box, 2, 2, tools_.Settings().Brush.MonoColor ? Tr("Mono") : Tr("Color"), clWhite,
              font());
  } else if (kind_ == kSettingsCorrection) {
    painter.FillColor(box, painter.FBackgroundColor);
    if (Bitmap* target = tools_.TargetBitmap(); target && target->HasPixels()) {
      // The target is shrunk or stretched into the box, and a live correction is applied to this
      // copy only.
      transformer.StretchBitmap(target, &box);
      if (live) {
        const int values[3] = {track_[0]->value(), track_[1]->value(), track_[2]->value()};
        ApplyCorrection(box, values);
      }
    }
  }
  // BitmapView reads box's pixels in place, and box is destroyed on return, so the image is copied
  // before it becomes the pixmap.
  pbBrush->setPixmap(QPixmap::fromImage(BitmapView(box).copy()));
}

}  // namespace tv::app
