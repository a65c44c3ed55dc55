/*
 * Builds a print-preview dialog that lays one picture out on a grid of printer pages and draws
 * pages and picture through its own view record. QtPrintQuestions::Preview sets the picture and
 * page size, runs the dialog, and copies the chosen layout into a PrintChoice. On show, the stored
 * step-and-repeat values go into the spin boxes and HomeAll lays the pages out. LayoutPages then
 * computes the grid, fits the view around it and asks the paint box to render: RenderPages draws
 * the pages and the picture, and PaintOverlay adds borders, page numbers and the current page. The
 * shared loading_ flag stays set while code writes spin boxes, so their valueChanged handlers do
 * not feed those values back into the layout.
 */
#include "app/print/print_preview_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/guarded_application.h"
#include "app/i18n/language_translater.h"
#include "app/print/ras_printer.h"
#include "app/widgets/bitmap_view.h"
#include "app/widgets/paintbox_render.h"
#include "engine/painter.h"
#include "engine/raster.h"
#include "engine/settings_store.h"
#include "model/shell/step_repeat_file.h"

namespace tv::app {

namespace {

// Radio buttons in `columns` columns, packed to the left; button i gets the
// name `<box>Item<i>` so that its text can be translated.
QButtonGroup* RadioGroup(QWidget* box, const QStringList& items, int columns) {
  // Each button's id is its index in `items`, so checkedId() gives the item's position. Size(),
  // SetSize and UpdatePageInfo depend on that. Button i sits at row i / columns and column i %
  // columns; for example, three items in three columns share row 0. The grid becomes the box's
  // layout, which the unit box relies on later.
  auto* group = new QButtonGroup(box);
  auto* grid = new QGridLayout(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    b->setObjectName(box->objectName() + QStringLiteral("Item%1").arg(i));
    group->addButton(b, i);
    grid->addWidget(b, i / columns, i % columns);
  }
  // Column `columns` holds no button and takes all spare width, which packs the buttons to the
  // left.
  grid->setColumnStretch(columns, 1);
  // The first button is checked at once, so checkedId() is never -1 for a fresh group. `items`
  // must not be empty, because button(0) is used directly.
  group->button(0)->setChecked(true);
  return group;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  // Wide enough for "99999.999" (a page size in mm), no wider.
  e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("99999.999")) + 16);
  return e;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& text,
                         const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  return b;
}

}  // namespace

TPrintPreviewDlg::TPrintPreviewDlg(QWidget* parent, TLanguageTranslater* translator)
    : QDialog(parent) {
  setObjectName("PrintPreviewDlg");
  setWindowTitle("Print Preview");
  resize(768, 670);
  // The view record is initialised before the paint box exists, and so before any of its callbacks
  // can read it.
  ViewController().InitView(view_);
  // These stored values reach the spin boxes only in showEvent. Until then, the spins keep the
  // defaults from the table below.
  ReadStepRepeatSettings(Settings(), stepRepeat_);

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(5, 5, 5, 5);
  pbRas_ = new TBasePaintboxRender(this);
  pbRas_->setObjectName("pbRas");
  pbRas_->setMinimumSize(320, 200);
  top->addWidget(pbRas_, 1);

  auto* bottom = new QHBoxLayout;
  top->addLayout(bottom);
  auto* left = new QVBoxLayout;
  bottom->addLayout(left);
  auto* sizeBox = new QGroupBox("Print Size", this);
  sizeBox->setObjectName("rdgpPrintSize");
  rdgpPrintSize_ =
      RadioGroup(sizeBox, {"Fit To Page", "Original Size", "Percent", "Step_Repeat"}, 1);
  left->addWidget(sizeBox);
  auto* modeBox = new QGroupBox("Print Mode", this);
  modeBox->setObjectName("rdgpPrintMode");
  // Id 0 is Real and id 1 is Test. The mode handler below turns id 1 into testMode_.
  rdgpPrintMode_ = RadioGroup(modeBox, {"Real", "Test"}, 2);
  left->addWidget(modeBox);

  auto* middle = new QVBoxLayout;
  bottom->addLayout(middle);
  pnlSplit_ = new QWidget(this);
  pnlSplit_->setObjectName("pnlSplit");
  auto* split = new QHBoxLayout(pnlSplit_);
  split->addWidget(Label(pnlSplit_, "lblOvlp", "Overlap W"));
  // The range 0..1000 is temporary: SetOverlap replaces the maximum with the one computed from the
  // page size.
  split->addWidget(AddSpin(pnlSplit_, "spedOvlp", 0, 1000, 100, 10));
  middle->addWidget(pnlSplit_);
  pnlPercent_ = new QWidget(this);
  pnlPercent_->setObjectName("pnlPercent");
  auto* pct = new QHBoxLayout(pnlPercent_);
  pct->addWidget(Label(pnlPercent_, "lblPercent", "Percentage"));
  // Percent runs from 10 to 1000 in steps of 10, starting at 70.
  pct->addWidget(AddSpin(pnlPercent_, "spedPercent", 10, 1000, 70, 10));
  middle->addWidget(pnlPercent_);
  pnlStpRpt_ = new QWidget(this);
  pnlStpRpt_->setObjectName("pnlStpRpt");
  auto* sr = new QGridLayout(pnlStpRpt_);
  // Eight label/spin pairs go two to a row: pair i sits on row i / 2, with its label in column (i
  // % 2) * 2 and its spin just right of it. Rows 0 to 3 hold the spins, and the buttons go on row
  // 4.
  const struct {
    const char* label;
    const char* name;
    int max, value;
  } spins[] = {{"Left", "spedSRLeft", 600, 0},        {"Top", "spedSrTop", 600, 0},
               {"ThumbW", "spedSrThumbW", 2400, 800}, {"ThumbH", "spedSrThumbH", 2400, 800},
               {"Space X", "spedSrSpaceX", 600, 10},  {"SpaceY", "spedSrSpaceY", 600, 10},
               {"X Num", "spedSrXNum", 60, 2},        {"Y Num", "spedSrYNum", 60, 2}};
  for (int i = 0; i < 8; ++i) {
    // "spedSRLeft" -> "lblSRLeft"
    const QString labelName = QStringLiteral("lbl") + QString::fromLatin1(spins[i].name + 4);
    sr->addWidget(Label(pnlStpRpt_, labelName, spins[i].label), i / 2, (i % 2) * 2);
    // Pairs 6 and 7 are the counts, with a minimum of 1. The lengths may go down to 0.
    sr->addWidget(AddSpin(pnlStpRpt_, spins[i].name, i >= 6 ? 1 : 0, spins[i].max, spins[i].value),
                  i / 2, (i % 2) * 2 + 1);
  }
  auto* srButtons = new QHBoxLayout;
  auto* sbLoadSR = SpeedButton(pnlStpRpt_, "sbLoadSR", "Load", "Load Step&Repeat File");
  auto* sbSaveSR = SpeedButton(pnlStpRpt_, "sbSaveSR", "Save", "Save Step&Repeat File");
  auto* sbAutoAlign = SpeedButton(pnlStpRpt_, "sbAutoAlign", "Align", "Auto Align");
  srButtons->addWidget(sbLoadSR);
  srButtons->addWidget(sbSaveSR);
  srButtons->addWidget(sbAutoAlign);
  // The buttons take row 4, under the four rows of spins, and span all four columns.
  sr->addLayout(srButtons, 4, 0, 1, 4);
  middle->addWidget(pnlStpRpt_);
  middle->addStretch(1);

  auto* right = new QVBoxLayout;
  bottom->addLayout(right, 1);
  auto* info = new QGroupBox("Page Info", this);
  info->setObjectName("gpboxDisplay");
  auto* infoRow = new QHBoxLayout(info);
  ckbxShowPageID_ = new QCheckBox("Show Page No.", info);
  ckbxShowPageID_->setObjectName("ckbxShowPageID");
  infoRow->addWidget(ckbxShowPageID_);
  infoRow->addSpacing(12);
  infoRow->addWidget(Label(info, "lblPageId", "Page#"));
  infoRow->addWidget(edPageId_ = ReadOnlyEdit(info, "edPageId"));
  infoRow->addWidget(Label(info, "lblPageOf", "/"));
  infoRow->addWidget(edPageNum_ = ReadOnlyEdit(info, "edPageNum"));
  infoRow->addStretch(1);
  right->addWidget(info);
  auto* sizeInfo = new QGroupBox("Page Size", this);
  sizeInfo->setObjectName("gbxPageSize");
  auto* sizeCol = new QVBoxLayout(sizeInfo);
  auto* unitBox = new QWidget(sizeInfo);
  unitBox->setObjectName("rdgpUnit");
  // Ids 0, 1 and 2 stand for inch, mm and pixel; the switch in UpdatePageInfo reads them in that
  // order.
  rdgpUnit_ = RadioGroup(unitBox, {"inch", "mm", "pixel"}, 3);
  // The layout here is the grid that RadioGroup installed on the box.
  unitBox->layout()->setContentsMargins(0, 0, 0, 0);
  sizeCol->addWidget(unitBox);
  auto* wh = new QHBoxLayout;
  wh->addWidget(edPageW_ = ReadOnlyEdit(sizeInfo, "edPageW"));
  wh->addWidget(Label(sizeInfo, "lblPageTimes", "X"));
  wh->addWidget(edPageH_ = ReadOnlyEdit(sizeInfo, "edPageH"));
  wh->addStretch(1);
  sizeCol->addLayout(wh);
  right->addWidget(sizeInfo);
  ckbxShowOutline_ = new QCheckBox("Show StpRpt Outline", this);
  ckbxShowOutline_->setObjectName("ckbxShowOutline");
  // Outlines are on by default.
  ckbxShowOutline_->setChecked(true);
  right->addWidget(ckbxShowOutline_);
  right->addStretch(1);
  auto* buttons = new QHBoxLayout;
  auto* btnHome = SpeedButton(this, "btnHome", "Home", "Home All");
  auto* btnZoomIn = SpeedButton(this, "btnZoomIn", "+", "Zoom In");
  auto* btnZoomOut = SpeedButton(this, "btnZoomOut", "-", "Zoom Out");
  // Accepting the layout leads on to the print dialog.
  auto* ok = new QPushButton("Print...", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(btnHome);
  buttons->addWidget(btnZoomIn);
  buttons->addWidget(btnZoomOut);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  right->addLayout(buttons);

  // RenderPages builds the picture and the page fills on Render(), and PaintOverlay draws over
  // them on each paint. So a change that touches only the overlay or the text fields uses
  // PaintNow, while outline and mode changes call Render.
  pbRas_->OnRender = [this](TBasePaintboxRender*, Bitmap& b) { RenderPages(b); };
  pbRas_->OnPaint = [this](TBasePaintboxRender*, Bitmap& c) { PaintOverlay(c); };
  // A resize refits the view to the new widget size through HomeAll.
  pbRas_->OnResize = [this](TBasePaintboxRender*) { HomeAll(); };
  pbRas_->OnMouseDown = [this](TBasePaintboxRender*, Qt::MouseButton button,
                               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x,
                               int y) { pbRasMouseDown(button, buttons, mods, x, y); };
  pbRas_->OnMouseMove = [this](TBasePaintboxRender*, Qt::MouseButton, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers mods, int x,
                               int y) { pbRasMouseMove(buttons, mods, x, y); };
  pbRas_->OnMouseUp = [this](TBasePaintboxRender*, Qt::MouseButton, Qt::MouseButtons,
                             Qt::KeyboardModifiers, int x, int y) { pbRasMouseUp(x, y); };

  // Without a picture, a size change only moves the radio button; the layout waits for HomeAll.
  connect(rdgpPrintSize_, &QButtonGroup::idClicked, this, [this] {
    if (picture_) LayoutPages();
  });
  connect(rdgpPrintMode_, &QButtonGroup::idClicked, this, [this](int id) {
    testMode_ = id == 1;
    Rerender();
  });
  connect(rdgpUnit_, &QButtonGroup::idClicked, this, [this] { pbRas_->PaintNow(); });
  connect(ckbxShowPageID_, &QCheckBox::toggled, this, [this] { pbRas_->PaintNow(); });
  connect(ckbxShowOutline_, &QCheckBox::toggled, this, [this] { Rerender(); });
  // Editing the percentage switches the size to Percent. SetSize checks the button without a
  // click, so this handler lays the pages out itself.
  connect(Spin("spedPercent"), &QSpinBox::valueChanged, this, [this] {
    // The flag is set while code writes this spin, so only user edits get through.
    if (loading_) return;
    if (Size() != PrintSize::Percent) SetSize(PrintSize::Percent);
    LayoutPages();
  });
  // The page count follows the overlap too, so the grid always holds the picture.
  connect(Spin("spedOvlp"), &QSpinBox::valueChanged, this, [this](int v) {
    if (loading_) return;
    // overlap_ is stored first because Input() reads overlap_, not the spin.
    overlap_ = v;
    LayoutPages();
  });
  // A length edit makes LengthChanged derive new counts from the lengths. A count edit goes to
  // CountChanged instead.
  for (const char* n :
       {"spedSRLeft", "spedSrTop", "spedSrThumbW", "spedSrThumbH", "spedSrSpaceX", "spedSrSpaceY"})
    connect(Spin(n), &QSpinBox::valueChanged, this, [this] { LengthChanged(); });
  for (const char* n : {"spedSrXNum", "spedSrYNum"})
    connect(Spin(n), &QSpinBox::valueChanged, this, [this] { CountChanged(); });
  connect(sbAutoAlign, &QToolButton::clicked, this, [this] { AutoAlign(); });
  // An empty path means the user cancelled the file dialog, so nothing is loaded and no warning
  // appears.
  connect(sbLoadSR, &QToolButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, "Open Step_Repeat File", QString(),
                                                      "Step_Repeat File(*.StRt);;All Files(*.*)");
    QString error;
    if (!path.isEmpty() && !LoadStepRepeat(path, &error))
      QMessageBox::warning(this, "Open Step_Repeat File", error);
  });
  connect(sbSaveSR, &QToolButton::clicked, this, [this] {
    // SaveStepRepeat adds the step-and-repeat extension to whatever name the user typed.
    const QString path = QFileDialog::getSaveFileName(this, "Save Step_Repeat File", QString(),
                                                      "Step_Repeat File(*.StRt)");
    QString error;
    if (!path.isEmpty() && !SaveStepRepeat(path, &error))
      QMessageBox::warning(this, "Save Step_Repeat File", error);
  });
  connect(btnHome, &QToolButton::clicked, this, [this] { HomeAll(); });
  // Zooming has no effect until a picture is set. The zoom changes view_ and then re-renders.
  connect(btnZoomIn, &QToolButton::clicked, this, [this] {
    if (!picture_) return;
    ViewController().ZoomIn(view_);
    pbRas_->Render();
  });
  connect(btnZoomOut, &QToolButton::clicked, this, [this] {
    if (!picture_) return;
    ViewController().ZoomOut(view_);
    pbRas_->Render();
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Translation runs last, so every widget built above already exists with its object name when
  // the form is translated.
  if (translator) translator->TranslateForm(this, false);
}

// The step-and-repeat values are stored whenever the dialog is destroyed, whether it was accepted
// or cancelled.
TPrintPreviewDlg::~TPrintPreviewDlg() { WriteStepRepeatSettings(Settings(), stepRepeat_); }

// The range is set before the value. A QSpinBox clamps to its current range, which is 0..99 by
// default, so setting the value first would turn a start of 800 into 99. No handler is connected
// yet, so setValue here triggers nothing.
QSpinBox* TPrintPreviewDlg::AddSpin(QWidget* parent, const char* name, int min, int max, int value,
                                    int step) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(min, max);
  s->setValue(value);
  s->setSingleStep(step);
  return s;
}

// The lookup is by object name, so every name passed here must be one given to AddSpin above.
QSpinBox* TPrintPreviewDlg::Spin(const char* name) const { return findChild<QSpinBox*>(name); }

// Only the pointer is kept. The bitmap must stay alive while the dialog can render.
void TPrintPreviewDlg::SetPicture(const Bitmap* bitmap) { picture_ = bitmap; }

// The overlap maximum depends on both page dimensions. Preview sets the width before the height,
// so at this call pageHeight_ may still be 0. The overlap then starts at a twentieth of the
// maximum; for example, a maximum of 400 gives 20. A lower setMaximum can clamp a spin's value and
// emit valueChanged, so loading_ covers the changes. Left and horizontal spacing are limited to
// half the page width, and the thumb width to the whole width; a width of 4800 gives maximums of
// 2400 and 4800.
void TPrintPreviewDlg::SetPageWidth(int32_t value) {
  pageWidth_ = value;
  overlapMax_ = OverlapMaximum(pageWidth_, pageHeight_);
  SetOverlap(overlapMax_ / 20);
  loading_ = true;
  Spin("spedSRLeft")->setMaximum(value / 2);
  Spin("spedSrSpaceX")->setMaximum(value / 2);
  Spin("spedSrThumbW")->setMaximum(value);
  loading_ = false;
}

void TPrintPreviewDlg::SetPageHeight(int32_t value) {
  pageHeight_ = value;
  overlapMax_ = OverlapMaximum(pageWidth_, pageHeight_);
  SetOverlap(overlapMax_ / 20);
  loading_ = true;
  Spin("spedSrTop")->setMaximum(value / 2);
  Spin("spedSrSpaceY")->setMaximum(value / 2);
  Spin("spedSrThumbH")->setMaximum(value);
  loading_ = false;
}

// The inch sizes are used only for the inch and mm text in UpdatePageInfo.
void TPrintPreviewDlg::SetPageInches(double width, double height) {
  pageWidthInch_ = width;
  pageHeightInch_ = height;
}

// When the page width is 0, the overlap is forced to 0. Otherwise it is held between 0 and
// overlapMax_; for example, 50 with a maximum of 40 becomes 40. The spin's maximum is set before
// its value, so the value is never clamped against a stale range.
void TPrintPreviewDlg::SetOverlap(int32_t value) {
  overlap_ = pageWidth_ != 0 ? std::clamp(value, 0, overlapMax_) : 0;
  loading_ = true;
  Spin("spedOvlp")->setMaximum(overlapMax_);
  Spin("spedOvlp")->setValue(std::min(overlapMax_, overlap_));
  loading_ = false;
}

// This depends on one button of the exclusive group always being checked, which RadioGroup ensures
// from the start.
PrintSize TPrintPreviewDlg::Size() const {
  return static_cast<PrintSize>(rdgpPrintSize_->checkedId());
}

void TPrintPreviewDlg::SetSize(PrintSize size) {
  rdgpPrintSize_->button(static_cast<int>(size))->setChecked(true);
}

int32_t TPrintPreviewDlg::Percent() const { return Spin("spedPercent")->value(); }
int32_t TPrintPreviewDlg::OverlapValue() const { return Spin("spedOvlp")->value(); }
bool TPrintPreviewDlg::ShowOutline() const { return ckbxShowOutline_->isChecked(); }

// Takes a snapshot of all the layout inputs. Without a picture, the size is 0 × 0.
PrintLayoutInput TPrintPreviewDlg::Input() const {
  PrintLayoutInput in;
  in.Size = Size();
  in.PW = pageWidth_;
  in.PH = pageHeight_;
  in.BW = picture_ ? picture_->Width() : 0;
  in.BH = picture_ ? picture_->Height() : 0;
  in.Percent = Percent();
  in.Overlap = overlap_;
  in.StepRepeat = stepRepeat_;
  return in;
}

void TPrintPreviewDlg::Rerender() { pbRas_->Render(); }

// The view window covers every page plus a margin m on each side, running from (-m, -m) to (PW ×
// Across + m, PH × Down + m). For example, PW 5000, three pages across and m = 100 give a right
// edge of 15100. The product is computed in 64 bits and capped at INT32_MAX. The window changes
// only while the paint box has an area and both page sizes are positive; otherwise the previous
// window stays.
void TPrintPreviewDlg::LayoutPages() {
  grid_ = LayoutPageGrid(Input());
  const int32_t m = LayoutMargin(pageWidth_, pageHeight_);
  const int64_t right = static_cast<int64_t>(pageWidth_) * grid_.Across + m;
  const int64_t bottom = static_cast<int64_t>(pageHeight_) * grid_.Down + m;
  if (pbRas_->width() > 0 && pbRas_->height() > 0 && pageWidth_ > 0 && pageHeight_ > 0)
    ViewController().SetViewWindow(view_, -m, -m,
                                   static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX)),
                                   static_cast<int32_t>(std::min<int64_t>(bottom, INT32_MAX)),
                                   pbRas_->width(), pbRas_->height());
  UpdatePageInfo();
  pbRas_->Render();
}

// Called after each layout and each overlay paint, so the fields follow both the unit choice and
// the page clicked. The page number is shown 1-based, so a currentPage_ of -1 shows "0". The
// overlap panel appears only when there are at least two pages.
void TPrintPreviewDlg::UpdatePageInfo() {
  switch (rdgpUnit_->checkedId()) {
    case 0:
      edPageW_->setText(QString::asprintf("%.4f", pageWidthInch_));
      edPageH_->setText(QString::asprintf("%.4f", pageHeightInch_));
      break;
    case 1:  // the factor the stored page sizes were made with
      edPageW_->setText(QString::asprintf("%.3f", pageWidthInch_ * 25.3998));
      edPageH_->setText(QString::asprintf("%.3f", pageHeightInch_ * 25.3998));
      break;
    default:
      edPageW_->setText(QString::number(pageWidth_));
      edPageH_->setText(QString::number(pageHeight_));
  }
  edPageId_->setText(QString::number(currentPage_ + 1));
  edPageNum_->setText(QString::number(grid_.Count()));
  pnlSplit_->setVisible(grid_.Count() >= 2);
  pnlPercent_->setVisible(Size() == PrintSize::Percent);
  pnlStpRpt_->setVisible(Size() == PrintSize::StepRepeat);
}

QString TPrintPreviewDlg::PageSizeText() const {
  return edPageW_->text() + " X " + edPageH_->text();
}

// Page rectangles are recomputed on every render and kept in pageRects_ for PaintOverlay and the
// page fields. currentPage_ is forced into the valid page range, so -1 becomes 0, and 7 becomes 3
// when there are four pages. With no picture, an empty bitmap or no pages, nothing is drawn.
void TPrintPreviewDlg::RenderPages(Bitmap& back) {
  if (!picture_ || IsEmptyBitmap(*picture_) || grid_.Count() < 1) return;
  TRasPainter painter;
  const TRasViewControler& vc = ViewController();
  Bitmap& picture = const_cast<Bitmap&>(*picture_);  // the painter only reads it
  const PrintLayoutInput in = Input();
  pageRects_ = LayoutPageRects(in, grid_);
  currentPage_ = std::clamp(currentPage_, 0, static_cast<int32_t>(pageRects_.size()) - 1);
  painter.FillColor(back, clGray);
  for (const TRect& r : pageRects_)
    painter.DrawRectangle(back, vc.CanvasRectToView(view_, r), PenMode::Copy, true, clWhite);

  // Fit-in paints (all but original size) and their outlines.
  const auto fitIn = [&](const TRect& layoutRect) {
    // Each painter call gets its own copy of view_, so view_ itself stays unchanged. In test mode
    // no pixels are painted: a navy box with a cross marks where the picture would be, and only
    // where the fit-in reports it visible.
    const TRect px = vc.CanvasRectToView(view_, layoutRect);
    TViewRec v = view_;
    TRect used;
    const bool visible = painter.GetFitInRect(v, picture, used, px, back);
    if (!testMode_) {
      v = view_;
      painter.PaintBitmap_FitIn(v, picture, px, back);
    } else if (visible) {
      painter.DrawRectangle(back, used, PenMode::Copy, false, clNavy);
      painter.DrawCross(back, used, PenMode::Copy, clNavy);
    }
    if (ShowOutline() && visible) painter.DrawRectangle(back, used, PenMode::Copy, false, clGray);
  };
  switch (in.Size) {
    // The picture keeps its pixel size at layout (0, 0) and is painted with view_ itself, so no
    // fit-in step is needed.
    case PrintSize::OriginalSize: {
      const TRect whole = vc.CanvasRectToView(view_, Rect(0, 0, in.BW, in.BH));
      if (!testMode_) {
        painter.PaintBitmap(view_, picture, back);
      } else {
        painter.DrawRectangle(back, whole, PenMode::Copy, false, clNavy);
        painter.DrawCross(back, whole, PenMode::Copy, clNavy);
      }
      if (ShowOutline()) painter.DrawRectangle(back, whole, PenMode::Copy, false, clGray);
      break;
    }
    // Draws YNum rows of XNum cells, each a fit-in of the picture plus a gray cell border when
    // outlines are on. For example, 2 × 3 gives six cells.
    case PrintSize::StepRepeat:
      for (int32_t j = 0; j < stepRepeat_.YNum; ++j)
        for (int32_t i = 0; i < stepRepeat_.XNum; ++i) {
          const TRect cell = StepRepeatCell(stepRepeat_, i, j);
          fitIn(cell);
          if (ShowOutline())
            painter.DrawRectangle(back, vc.CanvasRectToView(view_, cell), PenMode::Copy, false,
                                  clGray);
        }
      break;
    // Fit To Page and Percent both place a single picture in the rectangle that PreviewPictureRect
    // returns.
    default:
      fitIn(PreviewPictureRect(in));
  }
}

// Draws on top of the rendered bitmap using the page rectangles of the last render, so it does
// nothing before one. Each page gets a black border and, when page numbers are on, a "#P k/n"
// label 10 px right of its left edge and 15 px above its bottom. The current page is drawn again
// in red with corner marks.
void TPrintPreviewDlg::PaintOverlay(Bitmap& canvas) {
  if (!picture_ || pageRects_.empty()) return;
  TRasPainter painter;
  const TRasViewControler& vc = ViewController();
  const int32_t n = static_cast<int32_t>(pageRects_.size());
  for (int32_t k = 0; k < n; ++k) {
    const TRect px = vc.CanvasRectToView(view_, pageRects_[k]);
    painter.DrawRectangle(canvas, px, PenMode::Copy, false, clBlack);
    if (ckbxShowPageID_->isChecked())
      PaintText(canvas, px.Left + 10, px.Bottom - 15, QStringLiteral("#P %1/%2").arg(k + 1).arg(n),
                clBlack, font());
  }
  if (currentPage_ >= 0 && currentPage_ < n) {
    const TRect px = vc.CanvasRectToView(view_, pageRects_[currentPage_]);
    painter.DrawRectangle(canvas, px, PenMode::Copy, false, clRed);
    painter.DrawCornerMarks(canvas, px, 2, false, PenMode::Copy, clRed);
  }
  UpdatePageInfo();
}

// LengthChanged reads all six length spins at once. Without loading_, each setValue would fire it
// with a mixture of old and new values and overwrite stepRepeat_. Values outside a spin's range
// are clamped by the spin box.
void TPrintPreviewDlg::WriteStepRepeatEdits() {
  loading_ = true;
  Spin("spedSRLeft")->setValue(stepRepeat_.Left);
  Spin("spedSrTop")->setValue(stepRepeat_.Top);
  Spin("spedSrThumbW")->setValue(stepRepeat_.ThumbW);
  Spin("spedSrThumbH")->setValue(stepRepeat_.ThumbH);
  Spin("spedSrSpaceX")->setValue(stepRepeat_.SpaceX);
  Spin("spedSrSpaceY")->setValue(stepRepeat_.SpaceY);
  Spin("spedSrXNum")->setValue(stepRepeat_.XNum);
  Spin("spedSrYNum")->setValue(stepRepeat_.YNum);
  loading_ = false;
}

// Any length edit selects step-and-repeat. The counts are then derived from the lengths and the
// page size, and written back with loading_ set so that CountChanged does not run as well.
void TPrintPreviewDlg::LengthChanged() {
  if (loading_) return;
  if (Size() != PrintSize::StepRepeat) SetSize(PrintSize::StepRepeat);
  stepRepeat_.Left = Spin("spedSRLeft")->value();
  stepRepeat_.Top = Spin("spedSrTop")->value();
  stepRepeat_.ThumbW = Spin("spedSrThumbW")->value();
  stepRepeat_.ThumbH = Spin("spedSrThumbH")->value();
  stepRepeat_.SpaceX = Spin("spedSrSpaceX")->value();
  stepRepeat_.SpaceY = Spin("spedSrSpaceY")->value();
  StepRepeatCountsFromLengths(stepRepeat_, pageWidth_, pageHeight_);
  loading_ = true;
  Spin("spedSrXNum")->setValue(stepRepeat_.XNum);
  Spin("spedSrYNum")->setValue(stepRepeat_.YNum);
  loading_ = false;
  LayoutPages();
}

// Counts are kept at 1 or more. The thumb sizes in stepRepeat_ are then written back into their
// spins without firing LengthChanged, and the pages are laid out again. HomeAll also runs this.
void TPrintPreviewDlg::CountChanged() {
  if (loading_) return;
  stepRepeat_.XNum = std::max(1, Spin("spedSrXNum")->value());
  stepRepeat_.YNum = std::max(1, Spin("spedSrYNum")->value());
  loading_ = true;
  Spin("spedSrThumbW")->setValue(stepRepeat_.ThumbW);
  Spin("spedSrThumbH")->setValue(stepRepeat_.ThumbH);
  loading_ = false;
  LayoutPages();
}

// Counts come from the spins, at least 1 each. After StepRepeatAutoAlign, the thumb sizes, which
// the call may have changed, are shown in their spins under loading_.
void TPrintPreviewDlg::AutoAlign() {
  stepRepeat_.XNum = std::max(1, Spin("spedSrXNum")->value());
  stepRepeat_.YNum = std::max(1, Spin("spedSrYNum")->value());
  StepRepeatAutoAlign(stepRepeat_, pageWidth_, pageHeight_);
  loading_ = true;
  Spin("spedSrThumbW")->setValue(stepRepeat_.ThumbW);
  Spin("spedSrThumbH")->setValue(stepRepeat_.ThumbH);
  loading_ = false;
  LayoutPages();
}

// Runs only once a picture and a positive page height exist. Through CountChanged it re-lays out,
// which fits the view around all pages again. It is called on resize, on show and by the Home
// button.
void TPrintPreviewDlg::HomeAll() {
  if (picture_ && pageHeight_ > 0) CountChanged();
}

namespace {

// "Exactly" one button: that button alone, no Shift, Ctrl or Alt held.
bool Exactly(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, Qt::MouseButton button) {
  // For example, right and left held together, or right with Ctrl, both fail. The Meta key is not
  // checked.
  return buttons == button && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// All four edges are inclusive, matching the inclusive corners of PictureLayoutRect and of the
// page rectangles.
bool Contains(const TRect& r, TPoint p) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

// A pointer travel of `pixels` in layout units, sign kept.
int32_t TravelToLayout(const TViewRec& v, int pixels) {
  // Converts the distance without its sign and then restores the sign, so -30 px becomes minus the
  // layout length of 30 px. The length is capped at INT32_MAX / 4.
  const auto len = static_cast<int32_t>(std::min<uint32_t>(
      ViewController().ViewLenToCanvas(v, static_cast<uint32_t>(std::abs(pixels))), INT32_MAX / 4));
  return pixels < 0 ? -len : len;
}

}  // namespace

// Computed from Input() rather than pageRects_, so it is valid even before the first render. Two
// pages (0,0,99,49) and (100,0,199,49) give (0,0,199,49). With no pages, the result is all zeros.
TRect TPrintPreviewDlg::PagesBounds() const {
  const std::vector<TRect> pages = LayoutPageRects(Input(), grid_);
  if (pages.empty()) return Rect(0, 0, 0, 0);
  TRect b = pages.front();
  for (const TRect& r : pages) {
    b.Left = std::min(b.Left, r.Left);
    b.Top = std::min(b.Top, r.Top);
    b.Right = std::max(b.Right, r.Right);
    b.Bottom = std::max(b.Bottom, r.Bottom);
  }
  return b;
}

// Where the picture lies on the pages. For "Original Size" that is (0, 0,
// BW - 1, BH - 1); the other sizes scale or repeat it, and a right drag that
// starts on the picture as drawn should pan there too.
TRect TPrintPreviewDlg::PictureLayoutRect() const {
  const PrintLayoutInput in = Input();
  TRect r;
  if (in.Size == PrintSize::StepRepeat) {
    const StepRepeatValues& sr = stepRepeat_;
    const TRect first = StepRepeatCell(sr, 0, 0);
    // The max(1, …) keeps the last cell index at 0 or above when a count is 0. The union spans
    // from the first cell's top-left to the last cell's bottom-right.
    const TRect last = StepRepeatCell(sr, std::max(1, sr.XNum) - 1, std::max(1, sr.YNum) - 1);
    r = Rect(first.Left, first.Top, last.Right, last.Bottom);
  } else {
    r = PreviewPictureRect(in);
  }
  // Turns the exclusive right and bottom edges into inclusive ones; for example, 0..800 becomes
  // 0..799.
  return Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
}

// Records where the press happened, with which buttons and keys, for use by move and release.
// Panning is allowed only when the press lands on the picture as laid out. The start centre is
// saved only for a plain right press.
void TPrintPreviewDlg::pbRasMouseDown(Qt::MouseButton, Qt::MouseButtons buttons,
                                      Qt::KeyboardModifiers mods, int x, int y) {
  if (!picture_ || IsEmptyBitmap(*picture_)) return;
  pressAt_ = QPoint(x, y);
  pressButtons_ = buttons;
  pressMods_ = mods;
  panAllowed_ = Contains(PictureLayoutRect(), ViewController().ViewToCanvas(view_, x, y));
  if (Exactly(buttons, mods, Qt::RightButton)) pressCenter_ = Point(view_.CenterX, view_.CenterY);
}

// A right drag pans; the centre stays over the pages, so they cannot be
// dragged out of sight.
void TPrintPreviewDlg::pbRasMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x,
                                      int y) {
  if (!picture_ || IsEmptyBitmap(*picture_) || !panAllowed_ ||
      !Exactly(buttons, mods, Qt::RightButton) ||
      !Exactly(pressButtons_, pressMods_, Qt::RightButton))
    return;
  const TRasViewControler& vc = ViewController();
  // The new centre is the start centre minus the pointer's travel in layout units. Dragging right
  // by 50 px therefore moves the centre left, and the content follows the pointer.
  vc.SetCenter(view_, pressCenter_.X - TravelToLayout(view_, x - pressAt_.x()),
               pressCenter_.Y - TravelToLayout(view_, y - pressAt_.y()));
  vc.ClampCenter(view_, PagesBounds());
  pbRas_->Render();
}

// Acts only on a release that ends a plain left press. Clearing pressButtons_ makes sure the same
// press is not handled twice.
void TPrintPreviewDlg::pbRasMouseUp(int x, int y) {
  if (!picture_ || IsEmptyBitmap(*picture_) || !Exactly(pressButtons_, pressMods_, Qt::LeftButton))
    return;
  pressButtons_ = Qt::NoButton;
  const TRasViewControler& vc = ViewController();
  // A release within 5 px of the press counts as a click, for example pressing at (100,100) and
  // releasing at (103,98). A click selects the first page containing the point. A longer drag
  // zooms the view to the dragged rectangle.
  if (std::abs(x - pressAt_.x()) <= 5 && std::abs(y - pressAt_.y()) <= 5) {
    const TPoint p = vc.ViewToCanvas(view_, x, y);
    const std::vector<TRect> pages = LayoutPageRects(Input(), grid_);
    for (size_t k = 0; k < pages.size(); ++k)
      if (Contains(pages[k], p)) {
        currentPage_ = static_cast<int32_t>(k);
        break;
      }
  } else {
    vc.FitWindow(view_, vc.ViewRectToCanvas(view_, pressAt_.x(), pressAt_.y(), x, y));
    vc.ClampCenter(view_, PagesBounds());
  }
  pbRas_->Render();
}

bool TPrintPreviewDlg::LoadStepRepeat(const QString& path, QString* error) {
  const FileResult r = LoadStepRepeatFile(path.toStdString(), stepRepeat_);
  if (!r.Ok()) {
    if (error) *error = QString::fromStdString(r.Message());
    return false;
  }
  // The spins are written with loading_ set, so loading a file fills the edits without re-laying
  // out the pages here.
  WriteStepRepeatEdits();
  return true;
}

bool TPrintPreviewDlg::SaveStepRepeat(const QString& path, QString* error) {
  const FileResult r = SaveStepRepeatFile(WithStepRepeatExtension(path.toStdString()), stepRepeat_);
  // The message is copied only when a place for it is given; the result is returned either way.
  if (!r.Ok() && error) *error = QString::fromStdString(r.Message());
  return r.Ok();
}

void TPrintPreviewDlg::showEvent(QShowEvent* e) {
  if (!e->spontaneous() && !placed_ && screen()) {
    // Centred on the screen, and kept on a small one (title bar included).
    placed_ = true;
    const QRect avail = screen()->availableGeometry();
    // The dialog stays 16 px inside the available width and 40 px inside the height. For example,
    // on a 1024 × 600 area the 768 × 670 dialog becomes 768 × 560, centred 12 px above the middle.
    resize(std::min(width(), avail.width() - 16), std::min(height(), avail.height() - 40));
    move(avail.center() - QPoint(width() / 2, height() / 2 + 12));
  }
  QDialog::showEvent(e);
  // Runs on every show, not only the first, so the spins show stepRepeat_ before the counts are
  // read back.
  WriteStepRepeatEdits();
  // Edits clamp what they were given to their page-dependent ranges.
  stepRepeat_.XNum = std::max(1, Spin("spedSrXNum")->value());
  stepRepeat_.YNum = std::max(1, Spin("spedSrYNum")->value());
  // The first layout goes through GuardHandler.
  GuardHandler([this] { HomeAll(); });
}

void TPrintPreviewDlg::wheelEvent(QWheelEvent* e) {
  // The wheel is always accepted, even when there is nothing to zoom.
  e->accept();
  if (!picture_ || IsEmptyBitmap(*picture_)) return;
  const TRasViewControler& vc = ViewController();
  const QPoint at = pbRas_->mapFromGlobal(e->globalPosition().toPoint());
  const bool over = pbRas_->rect().contains(at);
  // The view is saved so that a failed zoom can be undone completely.
  const auto before = view_;
  try {
    if (over) {
      // Over the paint box, the point under the pointer becomes the new centre, kept over the
      // pages, before the zoom. Wheeling down (negative y) zooms in, and wheeling up zooms out.
      vc.SetCenter(view_, vc.ViewToCanvas(view_, at.x(), at.y()));
      vc.ClampCenter(view_, PagesBounds());
    }
    if (e->angleDelta().y() < 0)
      vc.ZoomIn(view_);
    else
      vc.ZoomOut(view_);
    pbRas_->Render();
  } catch (...) {
    // As in the editor, a zoom past the view's range just stops there.
    view_ = before;
    GuardHandler([this] { pbRas_->Render(); });
    return;
  }
  // The point zoomed at is now the centre: the pointer follows it.
  if (over) QCursor::setPos(pbRas_->mapToGlobal(pbRas_->rect().center()));
}

bool QtPrintQuestions::Preview(const Bitmap& picture, const PrintPage& page, PrintChoice& choice) {
  // In the language the editor shows.
  TPrintPreviewDlg dlg(parent_, TLanguageTranslater::Current());
  // The picture is not copied, and the dialog lives only within this call. The width is set before
  // the height, and the inch sizes are display-only.
  dlg.SetPicture(&picture);
  dlg.SetPageWidth(page.PW);
  dlg.SetPageHeight(page.PH);
  dlg.SetPageInches(page.WidthInch, page.HeightInch);
  // On cancel, `choice` is left untouched and false is returned.
  if (dlg.exec() != QDialog::Accepted) return false;
  // Each field is read back from the accepted dialog, including the step-and-repeat values the
  // user may have edited or loaded.
  choice.Layout.Size = dlg.Size();
  choice.Layout.Percent = dlg.Percent();
  choice.Layout.Overlap = dlg.OverlapValue();
  choice.Layout.StepRepeat = dlg.StepRepeat();
  choice.TestMode = dlg.TestMode();
  choice.ShowOutline = dlg.ShowOutline();
  return true;
}

}  // namespace tv::app
