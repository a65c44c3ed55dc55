// TPrintPreviewDlg: lays one picture out on printer pages (fit, original
// size with overlap, percent, step-and-repeat) and shows pages and picture
// through its own view, so a page of thousands of printer pixels is never
// materialised. It does not print: TRasPrinter reads its choice after OK.
#pragma once
#include <QDialog>

#include "engine/bitmap.h"
#include "engine/view_control.h"
#include "model/shell/print_layout.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace tv::app {

class TBasePaintboxRender;
class TLanguageTranslater;

class TPrintPreviewDlg : public QDialog {
  Q_OBJECT

 public:
  // The dialog translates itself with the translator when one is given.
  explicit TPrintPreviewDlg(QWidget* parent = nullptr, TLanguageTranslater* translator = nullptr);
  ~TPrintPreviewDlg() override;

  void SetPicture(const Bitmap* bitmap);  // not owned; only read
  void SetPageWidth(int32_t value);
  void SetPageHeight(int32_t value);
  void SetPageInches(double width, double height);
  void SetOverlap(int32_t value);

  PrintSize Size() const;
  void SetSize(PrintSize size);
  PageGrid Grid() const { return grid_; }
  int32_t Percent() const;
  int32_t OverlapValue() const;
  const StepRepeatValues& StepRepeat() const { return stepRepeat_; }
  bool TestMode() const { return testMode_; }
  bool ShowOutline() const;
  int32_t CurrentPage() const { return currentPage_; }

  // The controls by their component names, for tests and screenshots.
  QSpinBox* Spin(const char* name) const;
  QString PageSizeText() const;  // "w X h" as shown
  TBasePaintboxRender* PaintBox() const { return pbRas_; }
  const TViewRec& View() const { return view_; }
  // Layout units: the bounding rectangle of all pages, and the rectangle the
  // picture is laid out in (the cells' bounds for step-and-repeat); both
  // with inclusive corners.
  TRect PagesBounds() const;
  TRect PictureLayoutRect() const;

  void LayoutPages();
  void HomeAll();
  void AutoAlign();
  // Loads / saves a step-and-repeat file; false with `error` set when refused.
  bool LoadStepRepeat(const QString& path, QString* error);
  bool SaveStepRepeat(const QString& path, QString* error);

 protected:
  void showEvent(QShowEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void pbRasMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                      int x, int y);
  void pbRasMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int x, int y);
  void pbRasMouseUp(int x, int y);

 private:
  PrintLayoutInput Input() const;
  void RenderPages(Bitmap& back);
  void PaintOverlay(Bitmap& canvas);
  void UpdatePageInfo();
  void WriteStepRepeatEdits();
  void LengthChanged();
  void CountChanged();
  void Rerender();
  QSpinBox* AddSpin(QWidget* parent, const char* name, int min, int max, int value, int step = 1);

  const Bitmap* picture_ = nullptr;
  int32_t pageWidth_ = 0, pageHeight_ = 0;
  double pageWidthInch_ = 0, pageHeightInch_ = 0;
  int32_t overlap_ = 0, overlapMax_ = 0;
  PageGrid grid_;
  std::vector<TRect> pageRects_;
  int32_t currentPage_ = -1;
  StepRepeatValues stepRepeat_;
  bool testMode_ = false;
  bool loading_ = false;
  bool placed_ = false;  // centred on the screen at the first show
  TViewRec view_;
  // The press: where, the buttons and keys held, whether a right drag may
  // pan, and the view centre it started from.
  QPoint pressAt_;
  Qt::MouseButtons pressButtons_;
  Qt::KeyboardModifiers pressMods_;
  bool panAllowed_ = false;
  TPoint pressCenter_{};

  TBasePaintboxRender* pbRas_ = nullptr;
  QButtonGroup* rdgpPrintSize_ = nullptr;
  QButtonGroup* rdgpPrintMode_ = nullptr;
  QButtonGroup* rdgpUnit_ = nullptr;
  QWidget* pnlSplit_ = nullptr;
  QWidget* pnlPercent_ = nullptr;
  QWidget* pnlStpRpt_ = nullptr;
  QCheckBox* ckbxShowPageID_ = nullptr;
  QCheckBox* ckbxShowOutline_ = nullptr;
  QLineEdit* edPageId_ = nullptr;
  QLineEdit* edPageNum_ = nullptr;
  QLineEdit* edPageW_ = nullptr;
  QLineEdit* edPageH_ = nullptr;
};

}  // namespace tv::app
