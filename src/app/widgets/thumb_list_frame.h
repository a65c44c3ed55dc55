// TRasListBoxFrame: a list of layer records shown as thumbnails in a
// scrollable grid, list or strip. It shows a list its owner keeps (the
// project's layers, the brush library) and reports clicks on a picture, a
// mask thumbnail, a check box or empty space through its events. The check
// boxes are the layers' Visible flags. With AllowReorder a thumbnail can be
// dragged to another place in the list; a drag released outside the list is
// handed to the owner (OnDragOutside), whose buttons take such drops.
//
// Pictures are painted in the render pass (layout plus thumbnails, through
// the fit-in walk, which samples only the destination pixels); outlines,
// names, the counter, check boxes and the drop marker are drawn over them in
// the paint pass, so selection and check changes never re-render.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "app/widgets/thumb_layout.h"
#include "engine/bitmap.h"
#include "engine/painter.h"
#include "engine/ras_image.h"
#include "engine/transformer.h"

class QLabel;
class QMenu;
class QScrollBar;
class QToolButton;
class QAction;

namespace tv {
class SettingsStore;
}

namespace tv::app {

class TBasePaintboxRender;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TRasListBoxFrame : public QWidget {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(QObject* sender)>;
  using TThumbClickEvent = std::function<void(QObject* sender, TRasImage& layer, int index)>;
  // A drag of item `index` released outside the list, at a global position;
  // buttons and modifiers are those of the press that started it.
  using TDragOutsideEvent =
      std::function<void(const QPoint& globalPos, int index, Qt::MouseButtons buttons,
                         Qt::KeyboardModifiers modifiers)>;
  // Every press on the list, after the list has handled it.
  using TListMouseEvent = std::function<void(Qt::MouseButton button, Qt::MouseButtons buttons,
                                             Qt::KeyboardModifiers modifiers, int index)>;
  // Questions, answerable by tests: a text (rename) and two numbers (thumb size).
  using TAskText = std::function<bool(const QString& title, const QString& prompt, QString& value)>;
  using TAskSize = std::function<bool(int& width, int& height)>;

  explicit TRasListBoxFrame(QWidget* parent = nullptr);
  ~TRasListBoxFrame() override;

  // ---- the list
  void SetList(TRasImageList* list);
  TRasImageList* List() const { return list_; }
  // focus: give the name label the keyboard focus (a click on the list does;
  // an owner following its own active layer need not).
  void SelectItem(int index, bool focus = true);
  // Shows the selected item's name again (after a language switch replaced it).
  void RefreshItemName();
  int ItemIndex() const { return itemIndex_; }
  PRasImage SelectedImage() const { return ImageAt(itemIndex_); }
  PRasImage ImageAt(int index) const;
  std::string ItemName(int index) const;
  int Count() const;
  bool IsEmpty() const { return Count() == 0; }
  int ItemAt(int x, int y);
  bool IsItemVisible(int index) const;
  bool GetChecked(int index) const;
  void SetChecked(int index, bool value);
  int CheckedCount() const;
  void AddImageCopy(const TRasImage* layer);
  void AddBitmap(const Bitmap* bitmap, const std::string& name);
  void InsertBitmap(int index, const Bitmap* bitmap, const std::string& name);
  void DeleteItem(int index);
  void ClearItems();
  virtual void Rerender();
  void RefreshView();
  bool IsFocused() const;
  void FocusName();
  void ScrollNext();
  void ScrollPrior();
  void SetUpdating(bool v) { updating_ = v; }
  bool Updating() const { return updating_; }
  void SyncThumbs();

  // ---- properties
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int value);
  bool MultiRows() const { return multiRows_; }
  void SetMultiRows(bool v);
  int ThumbWidth() const { return thumbWidth_; }
  void SetThumbWidth(int v);
  int ThumbHeight() const { return thumbHeight_; }
  void SetThumbHeight(int v);
  int InnerSpace() const { return innerSpace_; }
  void SetInnerSpace(int v);
  int ThumbInnerSpace() const { return thumbInnerSpace_; }
  void SetThumbInnerSpace(int v);
  bool DifferentSize() const { return differentSize_; }
  void SetDifferentSize(bool v);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool ShowImageName() const { return showImageName_; }
  void SetShowImageName(bool v);
  bool ShowFullImageName() const { return showFullImageName_; }
  void SetShowFullImageName(bool v) { showFullImageName_ = v; }
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  bool EnableCheckBox() const { return enableCheckBox_; }
  void SetEnableCheckBox(bool v);
  bool ShowMask() const { return showMask_; }
  void SetShowMask(bool v);
  bool AllowReorder = false;
  // Shows the settings buttons (the brush browser does; the layers panel does not).
  void SetSettingsVisible(bool v);

  // ---- state of the last layout pass
  const TThumbArray& Thumbs() const { return thumbs_; }
  const ThumbLayout& Layout() const { return layout_; }
  int ColCount() const { return layout_.ColCount; }
  int RowCount() const { return layout_.RowCount; }
  // The item a running drag would be dropped on (-1 when none).
  int DropTarget() const { return dropTarget_; }
  bool Dragging() const { return dragging_; }

  // The strip at the cell's foot where the item's name is written (panel
  // pixels; a double click there renames), and the name as it fits there.
  QRect NameRect(int index) const;
  QString ShownName(int index, const QFont& font) const;

  // ---- commands
  void RenameClick();
  void DefineThumbSizeClick();

  // ---- thumb size in the settings file, section "TRasListBoxFrame_<n>"
  void ReadThumbSize(const SettingsStore& store);
  void WriteThumbSize(SettingsStore& store) const;
  std::string SettingsSection() const;

  // ---- events
  TNotifyEvent OnClickCheck;
  TNotifyEvent OnClickImageOutside;
  TThumbClickEvent OnClickImage;
  TThumbClickEvent OnClickThumb;
  TThumbClickEvent OnDblClickThumb;
  TThumbClickEvent OnClickMask;
  TThumbClickEvent OnOrderChange;
  TDragOutsideEvent OnDragOutside;
  TListMouseEvent OnListMouseDown;
  TAskText AskText;
  TAskSize AskSize;

  // ---- widgets (names as the language files know them)
  QWidget* pnlTool;
  QLabel* stRasName;
  QWidget* pnlSettings;
  QToolButton* sbRows;
  QToolButton* sbStretch;
  QToolButton* sbDifferentSize;
  QWidget* Panel1;
  TBasePaintboxRender* pbRas;
  QScrollBar* VScrollBar1;
  QMenu* pmSetting;
  QAction* SingleRowMultiRow1;
  QAction* StretchImage1;
  QAction* DifferentSize1;
  QAction* DefineThumbSize1;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void pbRasRender(Bitmap& b);
  void pbRasPaint(Bitmap& canvas);
  void pbRasMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers, int x, int y);
  void pbRasMouseMove(Qt::MouseButtons buttons, int x, int y);
  void pbRasMouseUp(Qt::MouseButton button, int x, int y);
  void pbRasDblClick(int x, int y);
  void DrawPicture(const TThumbCell& cell, TRasImage& layer, Bitmap& b);
  void DrawDropMarker(Bitmap& canvas);
  bool IsStrip() const { return align_ == TAlign::alTop || align_ == TAlign::alBottom; }
  void SetScrollPosition(int p);
  void UpdateButtons();

  TRasImageList* list_ = nullptr;
  TThumbArray thumbs_;
  ThumbLayout layout_;
  int itemIndex_ = -1;
  int topIndex_ = 0;
  bool updating_ = false;
  bool multiRows_ = true;
  int thumbWidth_ = 30;
  int thumbHeight_ = 30;
  int innerSpace_ = 10;
  int thumbInnerSpace_ = 5;
  bool differentSize_ = false;
  bool stretch_ = false;
  bool showImageName_ = false;
  bool showFullImageName_ = false;
  TAlign align_ = TAlign::alNone;
  bool enableCheckBox_ = false;
  bool showMask_ = true;
  int frameNumber_ = 0;  // frames alive before this one

  // Drag state: the item under the pointer at the last press.
  int dragSource_ = -1;
  bool dragging_ = false;
  int dropTarget_ = -1;
  Qt::MouseButtons dragButtons_;
  Qt::KeyboardModifiers dragModifiers_;

  TRasPainter painter_;
  TRasTransformer transformer_;
  Bitmap stretchScratch_;
  Bitmap stretchCanvas_;
};

}  // namespace tv::app
