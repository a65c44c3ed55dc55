/*
 * A frame that shows the layers of a list handed in through SetList as thumbnails: a name label
 * and a settings strip above, a paint box and one scroll bar below. A render of the paint box runs
 * pbRasRender, which feeds the image sizes to LayoutThumbs, stores the result in layout_, copies
 * the cells into thumbs_ with their Checked flags kept, and draws the pictures. pbRasPaint then
 * draws frames, names, the counter, check boxes and the drop marker from that stored layout. The
 * pointer handlers use the same layout for hit tests, selection, check toggling and drag
 * reordering, and report through optional callbacks. The thumb size is kept in a settings section
 * named by the frame's number.
 */
#include "app/widgets/thumb_list_frame.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/dialogs/value_input_dialog.h"
#include "app/guarded_application.h"
#include "app/i18n/tr.h"
#include "app/widgets/bitmap_view.h"
#include "app/widgets/paintbox_render.h"
#include "engine/checked.h"
#include "engine/raster.h"
#include "engine/settings_store.h"
#include "model/project/ras_image_record.h"

namespace tv::app {

namespace {

// Frames alive: names each frame's settings section.
int g_liveFrames = 0;

const TRasViewControler& VC() { return ViewController(); }

// A click toggles both the button and its flag; UpdateButtons then sets the button from the flag,
// so the two stay in step.
QToolButton* SettingButton(QWidget* parent, const char* name, const char* text, const char* hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(Tr(hint));
  b->setCheckable(true);
  b->setAutoRaise(true);
  return b;
}

// Text with an opaque background box (the painter's PaintTextBk).
void PaintTextBk(Bitmap& bmp, int x, int y, const QString& text, TColor colour, TColor back,
                 const QFont& font) {
  const QFontMetrics fm(font);
  // The box is as wide as the text's advance and as tall as the font's line height, starting at x,
  // y.
  FillRect(bmp, {x, y, x + fm.horizontalAdvance(text), y + fm.height()}, back);
  PaintText(bmp, x, y, text, colour, font);
}

}  // namespace

TRasListBoxFrame::TRasListBoxFrame(QWidget* parent) : QWidget(parent) {
  setObjectName("RasListFrame");
  // The number is the count of frames alive at construction, so the first frame uses section _0;
  // the destructor's decrement makes numbers available again.
  frameNumber_ = g_liveFrames++;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  pnlTool = new QWidget(this);
  pnlTool->setObjectName("pnlTool");
  pnlTool->setFixedHeight(25);
  auto* tool = new QHBoxLayout(pnlTool);
  tool->setContentsMargins(0, 0, 0, 0);
  tool->setSpacing(2);
  stRasName = new QLabel(Tr("Image Name"), pnlTool);
  stRasName->setObjectName("stRasName");
  stRasName->setAlignment(Qt::AlignCenter);
  stRasName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  stRasName->setAutoFillBackground(true);
  // The palette's own field colours: readable under light and dark themes.
  stRasName->setStyleSheet(
      "QLabel { background: palette(base); color: palette(text); font-weight: bold; }");
  stRasName->setFocusPolicy(Qt::StrongFocus);
  stRasName->setCursor(Qt::PointingHandCursor);
  // A mouse release on the label starts a rename (see eventFilter).
  stRasName->installEventFilter(this);
  tool->addWidget(stRasName, 1);
  pnlSettings = new QWidget(pnlTool);
  pnlSettings->setObjectName("pnlSettings");
  auto* settings = new QHBoxLayout(pnlSettings);
  settings->setContentsMargins(0, 0, 0, 0);
  settings->setSpacing(0);
  sbRows = SettingButton(pnlSettings, "sbRows", "M", "Single Row / Multi Rows");
  sbStretch = SettingButton(pnlSettings, "sbStretch", "S", "Stretch On/Off");
  sbDifferentSize = SettingButton(pnlSettings, "sbDifferentSize", "D", "Different Size");
  settings->addWidget(sbRows);
  settings->addWidget(sbStretch);
  settings->addWidget(sbDifferentSize);
  tool->addWidget(pnlSettings);
  // Hidden until SetSettingsVisible(true).
  pnlSettings->hide();
  outer->addWidget(pnlTool);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* panel = new QHBoxLayout(Panel1);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(0);
  pbRas = new TBasePaintboxRender(Panel1);
  pbRas->setObjectName("pbRas");
  pbRas->SetDrawMode(TDrawMode::dmNone);
  // Filtered for double clicks, which are read from the event itself.
  pbRas->installEventFilter(this);
  VScrollBar1 = new QScrollBar(Qt::Vertical, Panel1);
  VScrollBar1->setObjectName("VScrollBar1");
  // 0..50 matches the default ScrollMax of ThumbLayoutInput; the maximum is set to the item count
  // later.
  VScrollBar1->setRange(0, 50);
  VScrollBar1->setPageStep(0);
  VScrollBar1->setFixedWidth(16);
  // Filtered so that paging and arrow keys reach the frame instead of moving the bar.
  VScrollBar1->installEventFilter(this);
  panel->addWidget(pbRas, 1);
  panel->addWidget(VScrollBar1);
  outer->addWidget(Panel1, 1);

  pmSetting = new QMenu(this);
  pmSetting->setObjectName("pmSetting");
  SingleRowMultiRow1 = pmSetting->addAction(Tr("Single Row / Multi Row"));
  StretchImage1 = pmSetting->addAction(Tr("Stretch Image"));
  DifferentSize1 = pmSetting->addAction(Tr("Different Size"));
  for (QAction* a : {SingleRowMultiRow1, StretchImage1, DifferentSize1}) a->setCheckable(true);
  pmSetting->addSeparator();
  DefineThumbSize1 = pmSetting->addAction(Tr("Define Thumb Size"));
  SingleRowMultiRow1->setObjectName("SingleRowMultiRow1");
  StretchImage1->setObjectName("StretchImage1");
  DifferentSize1->setObjectName("DifferentSize1");
  DefineThumbSize1->setObjectName("DefineThumbSize1");
  // The context menu opens only on the settings strip.
  pnlSettings->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pnlSettings, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmSetting->popup(pnlSettings->mapToGlobal(p)); });
  // The check marks are read from the flags each time the menu opens, so they follow changes made
  // through the buttons.
  connect(pmSetting, &QMenu::aboutToShow, this, [this] {
    SingleRowMultiRow1->setChecked(multiRows_);
    StretchImage1->setChecked(stretch_);
    DifferentSize1->setChecked(differentSize_);
  });
  connect(sbRows, &QToolButton::clicked, this, [this] { SetMultiRows(!multiRows_); });
  connect(sbStretch, &QToolButton::clicked, this, [this] { SetStretch(!stretch_); });
  connect(sbDifferentSize, &QToolButton::clicked, this,
          [this] { SetDifferentSize(!differentSize_); });
  connect(SingleRowMultiRow1, &QAction::triggered, this, [this] { SetMultiRows(!multiRows_); });
  connect(StretchImage1, &QAction::triggered, this, [this] { SetStretch(!stretch_); });
  connect(DifferentSize1, &QAction::triggered, this, [this] { SetDifferentSize(!differentSize_); });
  connect(DefineThumbSize1, &QAction::triggered, this, [this] { DefineThumbSizeClick(); });
  // LayoutThumbs centres the view from the scroll position, so every scroll needs a full render,
  // not just a repaint.
  connect(VScrollBar1, &QScrollBar::valueChanged, this, [this] {
    FocusName();
    Rerender();
  });

  pbRas->OnRender = [this](TBasePaintboxRender*, Bitmap& b) { pbRasRender(b); };
  pbRas->OnPaint = [this](TBasePaintboxRender*, Bitmap& c) { pbRasPaint(c); };
  pbRas->OnMouseDown = [this](TBasePaintboxRender*, Qt::MouseButton b, Qt::MouseButtons bs,
                              Qt::KeyboardModifiers m, int x,
                              int y) { pbRasMouseDown(b, bs, m, x, y); };
  pbRas->OnMouseMove = [this](TBasePaintboxRender*, Qt::MouseButton, Qt::MouseButtons bs,
                              Qt::KeyboardModifiers, int x, int y) { pbRasMouseMove(bs, x, y); };
  pbRas->OnMouseUp = [this](TBasePaintboxRender*, Qt::MouseButton b, Qt::MouseButtons,
                            Qt::KeyboardModifiers, int x, int y) { pbRasMouseUp(b, x, y); };
  pbRas->OnMouseWheel = [this](TBasePaintboxRender*, const QPoint&, int delta) {
    delta < 0 ? ScrollNext() : ScrollPrior();
  };
  pbRas->setMouseTracking(true);
  // Without a settings store the defaults stay.
  ReadThumbSize(Settings());
  UpdateButtons();
}

TRasListBoxFrame::~TRasListBoxFrame() {
  --g_liveFrames;
  // Saved when the frame is destroyed.
  WriteThumbSize(Settings());
}

// ---- settings

std::string TRasListBoxFrame::SettingsSection() const {
  return "TRasListBoxFrame_" + std::to_string(frameNumber_);
}

void TRasListBoxFrame::ReadThumbSize(const SettingsStore& store) {
  if (!store.Exists()) return;
  const std::string s = SettingsSection();
  thumbWidth_ =
      static_cast<int>(std::clamp<int64_t>(store.ReadInteger(s, "FThumbWidth", 30), 30, 4096));
  thumbHeight_ =
      static_cast<int>(std::clamp<int64_t>(store.ReadInteger(s, "FThumbHeight", 30), 30, 4096));
}

void TRasListBoxFrame::WriteThumbSize(SettingsStore& store) const {
  const std::string s = SettingsSection();
  store.WriteInteger(s, "FThumbWidth", std::max(thumbWidth_, 30));
  store.WriteInteger(s, "FThumbHeight", std::max(thumbHeight_, 30));
}

// ---- the list

void TRasListBoxFrame::SetList(TRasImageList* list) {
  list_ = list;
  // One scroll step per item.
  VScrollBar1->setMaximum(std::max(Count(), 0));
  SyncThumbs();
  Rerender();
  // The first item is selected and reported through OnClickThumb; an empty list selects nothing.
  SelectItem(IsEmpty() ? -1 : 0);
}

int TRasListBoxFrame::Count() const { return list_ ? static_cast<int>(list_->size()) : 0; }

PRasImage TRasListBoxFrame::ImageAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return (*list_)[static_cast<size_t>(index)].get();
}

void TRasListBoxFrame::RefreshItemName() {
  const PRasImage layer = ImageAt(itemIndex_);
  if (!layer) {
    // No layer selected (an empty list): the label's own caption again.
    stRasName->setText(Tr("Image Name"));
    return;
  }
  const std::string& name = showFullImageName_ ? layer->FileName : layer->Name;
  // Zero-based, e.g. "0) background".
  stRasName->setText(QString("%1) %2").arg(itemIndex_).arg(QString::fromStdString(name)));
}

std::string TRasListBoxFrame::ItemName(int index) const {
  const PRasImage l = ImageAt(index);
  return l ? l->Name : std::string();
}

void TRasListBoxFrame::SelectItem(int index, bool focus) {
  const PRasImage layer = ImageAt(index);
  if (!layer) return;
  itemIndex_ = index;
  if (focus) FocusName();
  RefreshItemName();
  // The callback runs before any repaint or scroll, so it sees the new itemIndex_.
  if (OnClickThumb) OnClickThumb(this, *layer, index);
  // The handler may have changed the list.
  if (index >= Count()) return;
  // A visible item needs only the overlays redrawn; otherwise the list scrolls to bring it to the
  // start.
  if (IsItemVisible(index))
    pbRas->PaintNow();
  else
    SetTopIndex(index);
}

int TRasListBoxFrame::ItemAt(int x, int y) {
  if (IsEmpty()) return -1;
  // Brings the cell count back in line with the list before the hit test.
  if (thumbs_.size() != static_cast<size_t>(Count())) SyncThumbs();
  return CellAt(layout_.View, thumbs_, x, y);
}

bool TRasListBoxFrame::IsItemVisible(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= thumbs_.size()) return false;
  return IsCellVisible(layout_.View, thumbs_[static_cast<size_t>(index)]);
}

bool TRasListBoxFrame::GetChecked(int index) const {
  // With check boxes off every item reads as unchecked.
  if (!enableCheckBox_ || index < 0 || static_cast<size_t>(index) >= thumbs_.size()) return false;
  return thumbs_[static_cast<size_t>(index)].Checked;
}

void TRasListBoxFrame::SetChecked(int index, bool value) {
  const PRasImage layer = ImageAt(index);
  if (!enableCheckBox_ || !layer) return;
  // The list may have grown since the last render, so thumbs_ is resized before it is written.
  if (static_cast<size_t>(index) >= thumbs_.size()) SyncThumbs();
  thumbs_[static_cast<size_t>(index)].Checked = value;
  // The layer's Visible flag is what counts: pbRasPaint copies Visible into Checked before each
  // paint.
  layer->Visible = value;
  pbRas->PaintNow();
}

int TRasListBoxFrame::CheckedCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += GetChecked(i) ? 1 : 0;
  return n;
}

void TRasListBoxFrame::AddImageCopy(const TRasImage* layer) {
  if (!layer || IsEmptyBitmap(layer->Image.get()) || !list_) return;
  auto copy = std::make_unique<TRasImage>();
  copy->Name = layer->Name;
  copy->FileName = layer->FileName;
  copy->Left = layer->Left;
  copy->Top = layer->Top;
  copy->Width = layer->Width;
  copy->Height = layer->Height;
  copy->Angle = layer->Angle;
  copy->Alpha = layer->Alpha;
  copy->Reserved = layer->Reserved;
  copy->TransparentColor = layer->TransparentColor;
  copy->AverageColor = layer->AverageColor;
  copy->Visible = layer->Visible;
  copy->FileSize = layer->FileSize;
  copy->Image->Assign(*layer->Image);
  // The mask is copied only when the source has one.
  if (layer->Mask) copy->Mask->Assign(*layer->Mask);
  list_->push_back(std::move(copy));
  VScrollBar1->setMaximum(Count());
  Rerender();
}

void TRasListBoxFrame::AddBitmap(const Bitmap* bitmap, const std::string& name) {
  if (IsEmptyBitmap(bitmap) || !list_) return;
  auto layer = std::make_unique<TRasImage>();
  // Name is truncated, while FileName keeps the full text.
  layer->Name = TruncateShortString(name);
  layer->FileName = name;
  layer->Image->Assign(*bitmap);
  // Forced to 24 bits per pixel like every layer SyncThumbs touches.
  layer->Image->SetPixelFormat(PixelFormat::Bit24);
  layer->Width = layer->Image->Width();
  layer->Height = layer->Image->Height();
  list_->push_back(std::move(layer));
  VScrollBar1->setMaximum(Count());
  Rerender();
}

void TRasListBoxFrame::InsertBitmap(int index, const Bitmap* bitmap, const std::string& name) {
  // An empty list is refused, so the first item has to come through AddBitmap.
  if (IsEmpty() || index < 0) return;
  const int before = Count();
  AddBitmap(bitmap, name);
  // An unchanged count means AddBitmap refused the bitmap.
  if (Count() == before || Count() < 2) return;
  // An index past the end keeps the new item last: 3 items and index 10 give min(10, 3) = 3.
  const int to = std::min(index, Count() - 1);
  auto layer = std::move(list_->back());
  list_->pop_back();
  list_->insert(list_->begin() + to, std::move(layer));
  Rerender();
}

void TRasListBoxFrame::DeleteItem(int index) {
  if (!ImageAt(index)) return;
  list_->erase(list_->begin() + index);
  // Deleting the only item leaves itemIndex_ at -1.
  itemIndex_ = std::min(itemIndex_, Count() - 1);
  SyncThumbs();
  Rerender();
}

void TRasListBoxFrame::ClearItems() {
  if (list_) list_->clear();
  itemIndex_ = -1;
  SyncThumbs();
  Rerender();
}

void TRasListBoxFrame::Rerender() { pbRas->Render(); }

void TRasListBoxFrame::RefreshView() {
  pbRas->PaintNow();
  update();
}

// Focus on the frame or on its name label both count.
bool TRasListBoxFrame::IsFocused() const { return hasFocus() || stRasName->hasFocus(); }

void TRasListBoxFrame::FocusName() {
  // Focus goes to the label first, else to the scroll bar; a hidden frame takes none.
  if (!isVisible()) return;
  if (stRasName->isVisible())
    stRasName->setFocus();
  else if (VScrollBar1->isVisible())
    VScrollBar1->setFocus();
}

void TRasListBoxFrame::SetScrollPosition(int p) {
  // Clamped to the bar's range; the value change then triggers a render through valueChanged.
  VScrollBar1->setValue(std::clamp(p, VScrollBar1->minimum(), VScrollBar1->maximum()));
}

void TRasListBoxFrame::ScrollNext() {
  // Example: maximum 50 with 7 rows gives a step of 7, so from 45 the bar goes to min(50, 52) =
  // 50.
  SetScrollPosition(
      std::min(VScrollBar1->maximum(),
               VScrollBar1->value() + WheelStep(VScrollBar1->maximum(), layout_.RowCount)));
}

void TRasListBoxFrame::ScrollPrior() {
  SetScrollPosition(
      std::max(VScrollBar1->value() - WheelStep(VScrollBar1->maximum(), layout_.RowCount), 0));
}

void TRasListBoxFrame::SyncThumbs() {
  // Cells that already exist keep their positions; new ones start default-constructed, and every
  // existing layer then sets Checked from its Visible flag.
  thumbs_.resize(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) {
    TRasImage* layer = (*list_)[static_cast<size_t>(i)].get();
    if (!layer) continue;
    thumbs_[static_cast<size_t>(i)].Checked = layer->Visible;
    // Converts the list's own layers in place.
    if (layer->Image && layer->Image->GetPixelFormat() != PixelFormat::Bit24)
      layer->Image->SetPixelFormat(PixelFormat::Bit24);
    if (layer->Mask && layer->Mask->GetPixelFormat() != PixelFormat::Bit24)
      layer->Mask->SetPixelFormat(PixelFormat::Bit24);
  }
}

// ---- properties

void TRasListBoxFrame::SetTopIndex(int value) {
  if (IsEmpty()) return;
  // Indices wrap: 5 items and value 7 give 2; a negative value gives 0.
  const int index = value >= 0 ? value % Count() : 0;
  // Uses the last layout; before the first render layout_ has no cells, so the position comes out
  // 0.
  SetScrollPosition(ScrollPositionFor(layout_, index, IsStrip(), VScrollBar1->maximum()));
}

void TRasListBoxFrame::UpdateButtons() {
  sbRows->setChecked(multiRows_);
  sbStretch->setChecked(stretch_);
  sbDifferentSize->setChecked(differentSize_);
}

void TRasListBoxFrame::SetMultiRows(bool v) {
  multiRows_ = v;
  UpdateButtons();
  // An empty list skips the render here, while SetDifferentSize and SetStretch render in any case.
  if (!IsEmpty()) Rerender();
}

void TRasListBoxFrame::SetThumbWidth(int v) {
  // Only a lower bound here, unlike the 30..4096 range of the dialog and the settings.
  thumbWidth_ = std::max(v, 30);
  if (!IsEmpty()) Rerender();
}

void TRasListBoxFrame::SetThumbHeight(int v) {
  thumbHeight_ = std::max(v, 30);
  if (!IsEmpty()) Rerender();
}

void TRasListBoxFrame::SetInnerSpace(int v) {
  innerSpace_ = std::max(v, 0);
  Rerender();
}

void TRasListBoxFrame::SetThumbInnerSpace(int v) {
  thumbInnerSpace_ = std::max(v, 0);
  Rerender();
}

void TRasListBoxFrame::SetDifferentSize(bool v) {
  differentSize_ = v;
  UpdateButtons();
  Rerender();
}

void TRasListBoxFrame::SetStretch(bool v) {
  stretch_ = v;
  UpdateButtons();
  Rerender();
}

void TRasListBoxFrame::SetShowImageName(bool v) {
  showImageName_ = v;
  pbRas->PaintNow();
}

void TRasListBoxFrame::SetEnableCheckBox(bool v) {
  enableCheckBox_ = v;
  pbRas->PaintNow();
}

void TRasListBoxFrame::SetShowMask(bool v) {
  showMask_ = v;
  Rerender();
}

void TRasListBoxFrame::SetSettingsVisible(bool v) { pnlSettings->setVisible(v); }

void TRasListBoxFrame::SetAlign(TAlign a) {
  FocusName();
  align_ = a;
  // While updating_ is set pbRasRender paints only the black background, so nothing is laid out
  // halfway through the switch.
  updating_ = true;
  if (IsStrip()) {
    VScrollBar1->setOrientation(Qt::Horizontal);
    VScrollBar1->setMinimumWidth(0);
    VScrollBar1->setMaximumWidth(QWIDGETSIZE_MAX);
    VScrollBar1->setFixedHeight(16);
    // Panel1's layout is the QHBoxLayout built in the constructor; turning it top to bottom puts
    // the bar under the paint box.
    auto* panel = static_cast<QBoxLayout*>(Panel1->layout());
    panel->setDirection(QBoxLayout::TopToBottom);
    // Room for one thumb row: thumb 30, tool 25, bar 16 and inner space 10 give 30 + 25 + 16 + 20
    // = 91.
    setMinimumHeight(thumbHeight_ + pnlTool->height() + 16 + 2 * innerSpace_);
  } else {
    VScrollBar1->setOrientation(Qt::Vertical);
    VScrollBar1->setMinimumHeight(0);
    VScrollBar1->setMaximumHeight(QWIDGETSIZE_MAX);
    VScrollBar1->setFixedWidth(16);
    auto* panel = static_cast<QBoxLayout*>(Panel1->layout());
    panel->setDirection(QBoxLayout::LeftToRight);
    // Room for one thumb column: thumb 30, bar 16 and inner space 10 give 30 + 16 + 20 = 66.
    setMinimumWidth(thumbWidth_ + 16 + 2 * innerSpace_);
  }
  updating_ = false;
  Rerender();
}

// ---- commands

void TRasListBoxFrame::RenameClick() {
  const PRasImage layer = SelectedImage();
  if (!layer) return;
  FocusName();
  QString name = QString::fromStdString(layer->Name);
  const QString title = Tr("Rename");
  // When set, AskText answers in place of the dialog and edits name directly; otherwise name
  // changes only on acceptance.
  const bool ok = AskText ? AskText(title, Tr("Enter New Name"), name) : [&] {
    bool accepted = false;
    const QString answer = QInputDialog::getText(this, title, Tr("Enter New Name"),
                                                 QLineEdit::Normal, name, &accepted);
    if (accepted) name = answer;
    return accepted;
  }();
  if (!ok) return;  // cancelling keeps the name
  layer->Name = TruncateShortString(name.toStdString());
  // Selecting again updates the label and reports the item through OnClickThumb.
  SelectItem(itemIndex_);
  RefreshView();
}

void TRasListBoxFrame::DefineThumbSizeClick() {
  int w = thumbWidth_, h = thumbHeight_;
  bool ok = false;
  if (AskSize) {
    ok = AskSize(w, h);
  } else {
    TRasValueInputDlg dlg(this);
    dlg.setWindowTitle(Tr("Settings Size"));
    dlg.SetCaption1(Tr("Width"));
    dlg.SetCaption2(Tr("Height"));
    dlg.SetValue1(w);
    dlg.SetValue2(h);
    // The current width to height ratio, handed to the dialog with RatioMode on.
    dlg.Ratio = static_cast<double>(thumbWidth_) / thumbHeight_;
    dlg.RatioMode = true;
    if (dlg.exec() == QDialog::Accepted) {
      // A failure reading the values leaves ok false and the sizes unchanged.
      try {
        w = dlg.GetValue1();
        h = dlg.GetValue2();
        ok = true;
      } catch (const std::exception&) {
      }
    }
  }
  if (!ok) return;
  // Same 30..4096 bounds as ReadThumbSize.
  thumbWidth_ = std::clamp(w, 30, 4096);
  thumbHeight_ = std::clamp(h, 30, 4096);
  Rerender();
}

// ---- render and paint

void TRasListBoxFrame::pbRasRender(Bitmap& b) {
  if (!isVisible()) return;
  // Keeps the maximum at least 1.
  VScrollBar1->setMaximum(std::max(VScrollBar1->maximum(), 1));
  // Reset here; a successful layout supplies new counts.
  layout_.ColCount = layout_.RowCount = 1;
  const int W = b.Width(), H = b.Height();
  if (W <= 0 || H <= 0) return;
  const TColor background = painter_.FBackgroundColor;
  // The panel is filled black, and the painter's own background colour is put back afterwards.
  painter_.FBackgroundColor = clBlack;
  painter_.FillBackground(b);
  painter_.FBackgroundColor = background;
  // Updating or empty: the black panel is all that is drawn.
  if (updating_ || IsEmpty()) return;
  // The maximum follows the item count only while the bar is shown.
  if (VScrollBar1->isVisible()) VScrollBar1->setMaximum(Count());

  ThumbLayoutInput in;
  in.PanelWidth = W;
  in.PanelHeight = H;
  in.InnerSpace = innerSpace_;
  in.ThumbWidth = thumbWidth_;
  in.ThumbHeight = thumbHeight_;
  in.MultiRows = multiRows_;
  in.DifferentSize = differentSize_;
  in.Strip = IsStrip();
  in.ScrollPosition = VScrollBar1->value();
  in.ScrollMax = VScrollBar1->maximum();
  in.Images.reserve(static_cast<size_t>(Count()));
  // A missing layer or image counts as size zero; it can never be the reference, but it still gets
  // a cell.
  for (const auto& l : *list_)
    in.Images.push_back(l && l->Image
                            ? ThumbLayoutInput::Size{l->Image->Width(), l->Image->Height()}
                            : ThumbLayoutInput::Size{});
  ThumbLayout layout = LayoutThumbs(in);
  // When nothing is placed the previous layout_ and thumbs_ are kept.
  if (!layout.Placed) return;
  // Brings thumbs_ to the list's size so it lines up index for index with layout.Cells.
  SyncThumbs();
  for (size_t i = 0; i < thumbs_.size(); ++i) {
    // LayoutThumbs leaves Checked at its default, so each cell takes the flag it had.
    layout.Cells[i].Checked = thumbs_[i].Checked;
    thumbs_[i] = layout.Cells[i];
  }
  layout_ = std::move(layout);

  bool first = true;
  for (int i = 0; i < Count(); ++i) {
    const TThumbCell& cell = thumbs_[static_cast<size_t>(i)];
    TRasImage* layer = (*list_)[static_cast<size_t>(i)].get();
    if (!layer || !IsCellVisible(layout_.View, cell)) continue;
    // topIndex_ is the first visible item, the number shown in the counter.
    if (first) topIndex_ = i, first = false;
    try {
      DrawPicture(cell, *layer, b);
      if (showMask_ && !IsEmptyBitmap(layer->Mask.get())) {
        const TRect r = MaskPixelRect(layout_.View, cell);
        TViewRec fit;
        // The target rectangle is passed with its right and bottom pulled in by one pixel.
        painter_.PaintBitmap_FitIn(fit, *layer->Mask, {r.Left, r.Top, r.Right - 1, r.Bottom - 1},
                                   b);
        painter_.DrawRectangle(b, r, PenMode::Copy, false, clWhite);
      }
    } catch (const ArithmeticError&) {
      // A cell out of reach of the pixel arithmetic stays empty.
    }
  }
}

void TRasListBoxFrame::DrawPicture(const TThumbCell& cell, TRasImage& layer, Bitmap& b) {
  if (IsEmptyBitmap(layer.Image.get())) return;
  Bitmap& image = *layer.Image;
  const TViewRec& v = layout_.View;
  const auto fitIn = [&] {
    const int32_t t =
        static_cast<int32_t>(VC().ViewLenToCanvas(v, static_cast<uint32_t>(thumbInnerSpace_)));
    const TRect r = VC().CanvasRectToView(v, cell.Left + t, cell.Top + t,
                                          cell.Left + cell.Width - t, cell.Top + cell.Height - t);
    // An inset that swallows the cell draws nothing.
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    TViewRec fit;
    painter_.PaintBitmap_FitIn(fit, image, {r.Left, r.Top, r.Right - 1, r.Bottom - 1}, b);
  };
  switch (layout_.Mode) {
    case ThumbMode::Grid:
      fitIn();
      break;
    case ThumbMode::NaturalSize:
      // A picture at least as large as its cell in both directions is drawn unscaled through the
      // view; any smaller one is fitted.
      if (image.Width() >= cell.Width && image.Height() >= cell.Height)
        painter_.PaintBitmap(v, image, cell.Top, cell.Left, b);
      else
        fitIn();
      break;
    case ThumbMode::Fixed:
      // Stretch resizes the image to the fixed pixel cell and copies it onto a black canvas; both
      // scratch bitmaps are members reused for every item.
      if (stretch_) {
        const int32_t cw = layout_.CellPixelWidth, ch = layout_.CellPixelHeight;
        stretchScratch_.SetSize(cw, ch);
        transformer_.ResizeTo(&image, &stretchScratch_, cw, ch);
        transformer_.CanvasResize(&stretchScratch_, &stretchCanvas_, clBlack, 0, cw, ch);
        painter_.PaintBitmap(v, stretchCanvas_, cell.Top, cell.Left, b);
      } else {
        fitIn();
      }
      break;
  }
}

void TRasListBoxFrame::pbRasPaint(Bitmap& canvas) {
  // The overlays are drawn only when the stored layout matches the list.
  if (IsEmpty() || !layout_.Placed || thumbs_.size() != static_cast<size_t>(Count())) return;
  // Checked is refreshed from each layer's Visible flag on every paint.
  for (size_t i = 0; i < thumbs_.size(); ++i)
    thumbs_[i].Checked = (*list_)[i] && (*list_)[i]->Visible;
  const TViewRec& v = layout_.View;
  const QFont font = pbRas->font();
  try {
    for (int i = 0; i < Count(); ++i) {
      const TRect r = CellPixelRect(v, thumbs_[static_cast<size_t>(i)]);
      FrameRect(canvas, r, clGray, PenMode::Copy, 2);
      if (showImageName_)
        PaintTextBk(canvas, r.Left + 2, r.Bottom - 15, ShownName(i, font), clAqua, clBlack, font);
    }
    // The selected cell is drawn after the loop, so its white frame and name lie on top of the
    // grey ones.
    if (itemIndex_ >= 0 && itemIndex_ < Count()) {
      const TRect r = CellPixelRect(v, thumbs_[static_cast<size_t>(itemIndex_)]);
      FrameRect(canvas, r, clWhite, PenMode::Copy, 3);
      painter_.DrawCornerMarks(canvas, r, false, PenMode::Copy, clWhite);
      if (showImageName_)
        PaintTextBk(canvas, r.Left + 2, r.Bottom - 15, ShownName(itemIndex_, font), clWhite,
                    clBlack, font);
    }
    const QString counter =
        QString("%1/%2").arg(QString::number(topIndex_), 5).arg(QString::number(Count()), -5);
    // Light blue: pure blue hardly shows on the list's black.
    PaintText(canvas, canvas.Width() - QFontMetrics(font).horizontalAdvance(counter) - 4,
              innerSpace_, counter, RGBColor(0x80, 0xC0, 0xFF), font);
    if (enableCheckBox_)
      for (const TThumbCell& c : thumbs_)
        painter_.DrawCheckBox(canvas, CheckPixelRect(v, c), c.Checked, clWhite);
    DrawDropMarker(canvas);
  } catch (const ArithmeticError&) {
  }
}

QRect TRasListBoxFrame::NameRect(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= thumbs_.size()) return {};
  const TRect r = CellPixelRect(layout_.View, thumbs_[static_cast<size_t>(index)]);
  // The bottom 15 pixels of the cell; a QRect built from two corner points includes both.
  return QRect(QPoint(r.Left, r.Bottom - 15), QPoint(r.Right - 1, r.Bottom - 1));
}

QString TRasListBoxFrame::ShownName(int index, const QFont& font) const {
  // Within the cell: a long name would run over the next thumbnail.
  const int width = std::max(NameRect(index).width() - 4, 0);
  return QFontMetrics(font).elidedText(QString::fromStdString(ItemName(index)), Qt::ElideRight,
                                       width);
}

void TRasListBoxFrame::DrawDropMarker(Bitmap& canvas) {
  // Shown only while a drag is over an item other than its source.
  if (!dragging_ || dropTarget_ < 0 || dropTarget_ >= Count()) return;
  const TRect r = CellPixelRect(layout_.View, thumbs_[static_cast<size_t>(dropTarget_)]);
  FrameRect(canvas, r, clYellow, PenMode::Copy, 2);
  // A bar on the side where the dragged item will land: before the target
  // when moving towards the start, after it otherwise.
  const bool before = dropTarget_ < dragSource_;
  // Bars go left or right when neighbouring items follow one another horizontally: the grid of a
  // vertical list fills rows, and a single-row strip runs sideways.
  const bool across = multiRows_ ? !IsStrip() : IsStrip();
  TRect bar;
  if (across)
    bar = before ? TRect{r.Left - 5, r.Top, r.Left - 1, r.Bottom}
                 : TRect{r.Right + 1, r.Top, r.Right + 5, r.Bottom};
  else
    bar = before ? TRect{r.Left, r.Top - 5, r.Right, r.Top - 1}
                 : TRect{r.Left, r.Bottom + 1, r.Right, r.Bottom + 5};
  FillRect(canvas, bar, clYellow);
}

// ---- pointer

void TRasListBoxFrame::pbRasMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons,
                                      Qt::KeyboardModifiers modifiers, int x, int y) {
  FocusName();
  // Every press starts with no drag and no drop target.
  dragging_ = false;
  dropTarget_ = -1;
  if (IsEmpty()) return;
  const int i = ItemAt(x, y);
  dragSource_ = i;
  dragButtons_ = buttons;
  dragModifiers_ = modifiers;
  // A drag starts only with the left button alone, no modifier keys, and AllowReorder set.
  if (AllowReorder && buttons == Qt::LeftButton && modifiers == Qt::NoModifier && i >= 0) {
    dragging_ = true;
    pbRas->setCursor(Qt::DragMoveCursor);
  }
  if (i >= 0) {
    SelectItem(i);
    // SelectItem's callback may have shrunk the list.
    if (i >= Count()) return;
    TRasImage& layer = *(*list_)[static_cast<size_t>(i)];
    // A copy, so it stays valid if a callback below changes thumbs_.
    const TThumbCell cell = thumbs_[static_cast<size_t>(i)];
    // One click can fire the image, mask and check callbacks in turn when their areas overlap.
    if (OnClickImage && !IsEmptyBitmap(layer.Image.get()) &&
        InPictureCentre(layout_.View, cell, x, y))
      OnClickImage(pbRas, layer, i);
    if (OnClickMask && showMask_ && !IsEmptyBitmap(layer.Mask.get())) {
      const TRect r = MaskPixelRect(layout_.View, cell);
      if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) OnClickMask(pbRas, layer, i);
    }
    if (enableCheckBox_) {
      const TRect r = CheckPixelRect(layout_.View, cell);
      if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) {
        // A check click is no drag start.
        dragging_ = false;
        pbRas->unsetCursor();
        // Toggled from the layer's Visible flag, not from the cell.
        SetChecked(i, !layer.Visible);
        if (OnClickCheck) OnClickCheck(pbRas);
      }
    }
  } else if (OnClickImageOutside) {
    OnClickImageOutside(pbRas);
  }
  // Always called last, with -1 for a press outside every cell.
  if (OnListMouseDown) OnListMouseDown(button, buttons, modifiers, i);
}

void TRasListBoxFrame::pbRasMouseMove(Qt::MouseButtons buttons, int x, int y) {
  if (!dragging_) return;
  // The left button is no longer held, so the drag ends here.
  if (!(buttons & Qt::LeftButton)) {
    dragging_ = false;
    pbRas->unsetCursor();
    return;
  }
  const bool inside = pbRas->rect().contains(x, y);
  const int over = inside ? ItemAt(x, y) : -1;
  // The source's own cell and empty space give no target; inside the panel the cursor then shows
  // forbidden, outside it keeps the move cursor.
  const int target = over >= 0 && over != dragSource_ ? over : -1;
  pbRas->setCursor(inside && target < 0 ? Qt::ForbiddenCursor : Qt::DragMoveCursor);
  // Repainted only when the target changes, not on every move.
  if (target != dropTarget_) {
    dropTarget_ = target;
    pbRas->PaintNow();
  }
}

void TRasListBoxFrame::pbRasMouseUp(Qt::MouseButton button, int x, int y) {
  if (!dragging_ || button != Qt::LeftButton) return;
  dragging_ = false;
  dropTarget_ = -1;
  pbRas->unsetCursor();
  const int source = dragSource_;
  // A release outside the panel hands the global point and the press's buttons and modifiers to
  // OnDragOutside.
  if (!pbRas->rect().contains(x, y)) {
    pbRas->PaintNow();
    if (OnDragOutside)
      OnDragOutside(pbRas->mapToGlobal(QPoint(x, y)), source, dragButtons_, dragModifiers_);
    return;
  }
  const int d = ItemAt(x, y);
  // A release on the source itself, on empty space, or after the list shrank moves nothing.
  if (!AllowReorder || source < 0 || d < 0 || source == d || source >= Count()) {
    pbRas->PaintNow();
    return;
  }
  // Erase then insert puts the moved item at the target's index: with 5 items, source 1 and target
  // 3, it ends at 3 and the old item 3 moves to 2.
  auto layer = std::move((*list_)[static_cast<size_t>(source)]);
  list_->erase(list_->begin() + source);
  list_->insert(list_->begin() + d, std::move(layer));
  SyncThumbs();
  SelectItem(d);
  // OnOrderChange receives the item's new index.
  if (OnOrderChange && SelectedImage()) OnOrderChange(pbRas, *SelectedImage(), itemIndex_);
  Rerender();
}

void TRasListBoxFrame::pbRasDblClick(int x, int y) {
  const int i = ItemAt(x, y);
  if (i < 0 || static_cast<size_t>(i) >= thumbs_.size()) return;
  // A double click on the name written in the cell renames the item.
  if (showImageName_ && NameRect(i).contains(x, y)) {
    SelectItem(i);
    RenameClick();
    return;
  }
  if (!OnDblClickThumb) return;
  TRasImage& layer = *(*list_)[static_cast<size_t>(i)];
  // Items without a picture get no double-click callback.
  if (!IsEmptyBitmap(layer.Image.get())) OnDblClickThumb(pbRas, layer, i);
}

// ---- keys, wheel, events

bool TRasListBoxFrame::eventFilter(QObject* watched, QEvent* e) {
  if (watched == stRasName && e->type() == QEvent::MouseButtonRelease) {
    RenameClick();
    // The release is consumed so the label does nothing else with it.
    return true;
  }
  if (watched == pbRas && e->type() == QEvent::MouseButtonDblClick) {
    // The event's own position: the paint box forgets its last pointer
    // position whenever it repaints, which the first click's release does.
    const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
    pbRasDblClick(p.x(), p.y());
    return true;
  }
  if (watched == VScrollBar1 && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // End jumps to the bar's maximum.
    if (key == Qt::Key_End) {
      SetScrollPosition(VScrollBar1->maximum());
      return true;
    }
    // Paging and arrows belong to the frame, not to the bar.
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home ||
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
      // Only Up and Down are passed on, to the frame's keyPressEvent; the other listed keys are
      // swallowed and do nothing.
      if (key == Qt::Key_Up || key == Qt::Key_Down) keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TRasListBoxFrame::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    const int step = e->key() == Qt::Key_Up ? -1 : 1;
    // One scroll unit per key press, run through GuardHandler like the wheel and resize handlers.
    GuardHandler([&] { SetScrollPosition(VScrollBar1->value() + step); });
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TRasListBoxFrame::wheelEvent(QWheelEvent* e) {
  // Only the vertical angle delta counts; a zero delta does nothing.
  const int d = e->angleDelta().y();
  GuardHandler([&] {
    if (d < 0) ScrollNext();
    if (d > 0) ScrollPrior();
  });
  e->accept();
}

void TRasListBoxFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The layout depends on the panel's size, so each resize renders again.
  GuardHandler([this] { Rerender(); });
}

}  // namespace tv::app
