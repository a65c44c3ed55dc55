// The right panel's layers list and the layer and mask commands: the panel
// (a TRasListBoxFrame over Layers(), check boxes = Visible), the buttons
// below it and their drop targets, the thumbnail pop-up, and the commands as
// actions. The list operations themselves live in model/layer_commands.
#include "app/frame/frame_layers.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/dialogs/dialog_filters.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/tab_control_color.h"
#include "app/widgets/thumb_list_frame.h"
#include "engine/settings_store.h"
#include "model/document/file_commands.h"
#include "model/document/history.h"
#include "model/document/layer_commands.h"
#include "model/document/ras_image_manager.h"

namespace tv::app {

// Returns quietly when the frame has no layers panel. Otherwise it first brings the panel's
// thumbnails in line with Layers() and then repaints the list.
void RefreshLayersPanel(TRasFrame& frame) {
  TRasListBoxFrame* list = frame.LayersPanel();
  if (!list) return;
  list->SyncThumbs();
  list->Rerender();
}

// Passing a negative index, or the index that is already selected, never moves the selection; both
// cases only refresh the shown name. For example, index 2 with item 2 selected refreshes the name,
// and index -1 does the same.
void SelectInLayersPanel(TRasFrame& frame, int index) {
  TRasListBoxFrame* list = frame.LayersPanel();
  // The focus stays where it is: the canvas keeps its keys and wheel after a
  // command or at start-up; a click on the list focuses the list itself.
  if (!list) return;
  if (index >= 0 && list->ItemIndex() != index)
    list->SelectItem(index, false);
  else
    list->RefreshItemName();  // the same place may hold another layer now
}

// The active tab is the current page of tcActLyr. The commands below set tab 0 after image
// commands and tab 1 after mask commands.
int TRasFrame::ActiveTab() const { return tcActLyr->currentIndex(); }

void TRasFrame::SetActiveTab(int tab) { tcActLyr->setCurrentIndex(tab); }

namespace {

// The layer commands take a CanvasSize, while the frame stores a TWorkCanvas. These two helpers
// copy width and height across, field by field.
CanvasSize ToCanvas(const TWorkCanvas& c) { return {c.wWidth, c.wHeight}; }
TWorkCanvas ToWork(const CanvasSize& c) { return {c.Width, c.Height}; }

// After a command: the error if any, the panel, the views, the active layer.
void Apply(TRasFrame& f, const LayerCommandResult& r) {
  // An error is shown, but the rest still runs. The active layer changes only for an index inside
  // the list: with 3 layers, ActiveIndex 3 or -1 leaves it as it is. LayersChanged runs only when
  // the command reports a change.
  if (!r.Error.empty()) f.Dialogs().ShowError(Tr("Layer"), QString::fromStdString(r.Error));
  if (r.ActiveIndex >= 0 && r.ActiveIndex < static_cast<int>(f.Layers().size()))
    f.SetActiveLayer(r.ActiveIndex);
  if (r.Changed) f.LayersChanged();
}

// For the undo history: the layers a scoped command may change.
void Touch(TRasFrame& f, LayerScope scope, unsigned parts) {
  // Without a history nothing is recorded. Active scope records just the active layer's index. The
  // other scope records every layer whose Visible flag is set. Each call site calls this before
  // the command that changes those layers.
  History* h = f.Doc().GetHistory();
  if (!h) return;
  for (int i = 0; i < static_cast<int>(f.Layers().size()); ++i) {
    const TRasImage& l = *f.Layers()[static_cast<size_t>(i)];
    if (scope == LayerScope::Active ? i == f.ActiveLayerIndex() : l.Visible)
      h->TouchLayer(l, parts);
  }
}

// Where a command puts the layers it takes out: the history keeps them.
TRasImageList* Kept(TRasFrame& f) {
  // Null when the document has no history. The trash and collapse commands receive it as the place
  // for the layers they remove.
  History* h = f.Doc().GetHistory();
  return h ? h->KeepList() : nullptr;
}

// AskLayerScope: the active layer (0), the checked ones (1) or cancel (-1).
int AskScope(TRasFrame& f, const char* question, int count) {
  // With no active layer this returns -1 and shows no dialog. The question serves as both title
  // and text, and the second choice shows the count. Callers cast 0 or 1 straight to LayerScope.
  const PRasImage active = f.ActiveLayer();
  if (!active) return -1;
  return f.Dialogs().AskChoice(Tr(question), Tr(question), QString::fromStdString(active->Name),
                               TrFormat("Selected %1 Images", count));
}

// Through setDefaultAction, the button takes its icon, tooltip and enabled state from the action.
// It shows only the icon, at 20 by 20 pixels.
QToolButton* PanelButton(QWidget* parent, QAction* action, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setDefaultAction(action);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setIconSize(QSize(20, 20));
  return b;
}

}  // namespace

// The actions are registered first, because the buttons and menus below fetch them by id with
// a.Get. acAddToBrushes and acMakeBrush are fetched here but not added, so they must already be
// registered. Every lambda captures the frame by reference.
void TRasFrame::BuildLayerPanel() {
  EditorActions& a = *actions_;
  TRasFrame& f = *this;

  // ---- commands
  a.Add({"acNewImage", "New Image", "Add a new blank layer", {}, "document-new"}, [&f] {
    // The proposed size comes from the current layers and the work canvas. A cancelled dialog
    // leaves everything unchanged.
    const CanvasSize proposed = DefaultNewImageSize(f.Layers(), ToCanvas(f.WorkCanvas()));
    TwoValueRequest req;
    req.Title = Tr("Settings Size");
    req.Caption1 = Tr("Width");
    req.Caption2 = Tr("Height");
    req.Value1 = proposed.Width;
    req.Value2 = proposed.Height;
    req.RatioMode = true;
    const auto size = f.Dialogs().InputTwoValues(req);
    if (!size) return;
    CanvasSize canvas = ToCanvas(f.WorkCanvas());
    const LayerCommandResult r = NewImage(f.Manager(), f.Layers(), f.ActiveLayerIndex(),
                                          size->first, size->second, f.CanvasFillColor(), canvas);
    // NewImage takes the canvas by reference and may grow it. The result is written back to the
    // frame even when no layer was added.
    f.SetWorkCanvas(ToWork(canvas));
    Apply(f, r);
    // Only a layer that was really added switches to the active-layer page and the image tab, then
    // homes all views.
    if (!r.Changed) return;
    f.SetCurrentPage(kPageActiveLayer);
    f.SetActiveTab(0);
    f.HomeAll();
  });
  a.Add({"acNewMask", "New Mask", "Add a mask", {}, "tollvane-new-mask"}, [&f] {
    if (!f.ActiveLayer()) return;
    // The count shown in the second choice is the number of checked layers that still lack a mask.
    const int choice =
        AskScope(f, "Are you sure to New Mask(s)?", CheckedLayersWithoutMask(f.Layers()));
    if (choice < 0) return;
    // The masks are recorded in the history before NewMask changes them, so the step can be
    // undone.
    Touch(f, static_cast<LayerScope>(choice), History::kMask);
    Apply(f, NewMask(f.Layers(), f.ActiveLayerIndex(), static_cast<LayerScope>(choice)));
    f.SetPreviewMaskResult(true);
    f.SetCurrentPage(kPageActiveLayer);
    f.SetActiveTab(1);
  });
  a.Add({"acDuplicateImage", "Duplicate Image", "Duplicate Act Image", {}, "edit-copy"}, [&f] {
    if (!f.ActiveLayer()) return;
    const int choice =
        AskScope(f, "Are you sure to Duplicate Image(s)?", CheckedLayerCount(f.Layers()));
    if (choice < 0) return;
    Apply(f, DuplicateLayers(f.Manager(), f.Layers(), f.ActiveLayerIndex(),
                             static_cast<LayerScope>(choice)));
  });
  a.Add({"acTrashImage", "Trash Image", "Delete the active layer", {}, "edit-delete"}, [&f] {
    if (!f.ActiveLayer()) return;
    const int choice =
        AskScope(f, "Are you sure to Delete Image(s)?", CheckedLayerCount(f.Layers()));
    if (choice < 0) return;
    // The removed layers go to the history's keep list, which may be null.
    Apply(f, TrashImages(f.Manager(), f.Layers(), f.ActiveLayerIndex(),
                         static_cast<LayerScope>(choice), Kept(f)));
  });
  a.Add({"acTrashMask", "Trash Mask", "Drop Mask", {}, "tollvane-trash-mask"}, [&f] {
    if (!f.ActiveLayer()) return;
    const int choice =
        AskScope(f, "Are you sure to Discard Mask(s)?", CheckedLayersWithMask(f.Layers()));
    if (choice < 0) return;
    Touch(f, static_cast<LayerScope>(choice), History::kMask);
    Apply(f, TrashMasks(f.Layers(), f.ActiveLayerIndex(), static_cast<LayerScope>(choice)));
  });
  a.Add({"acClearImage", "Clear Image"}, [&f] {
    // There is no null check here; the SetEnabledWhen list below disables this action when there
    // is no active layer.
    f.SaveUndo(f.ActiveLayer());
    Apply(f, ClearLayerImage(f.Layers(), f.ActiveLayerIndex(), f.CanvasFillColor()));
  });
  // A count of 0 or 1 leaves nothing to merge, so no dialog appears. The panel is marked as
  // updating only around CollapseLayers itself. Apply then runs after the panel leaves that state.
  const auto collapse = [&f](bool checkedOnly) {
    const int n = CollapseCount(f.Layers(), checkedOnly);
    if (n <= 1) return;
    if (!f.Dialogs().Confirm(Tr("Collapse"),
                             TrFormat("Are you sure to collapse [ %1 ] Images?", n)))
      return;
    if (f.LayersPanel()) f.LayersPanel()->SetUpdating(true);
    const LayerCommandResult r =
        CollapseLayers(f.Manager(), f.Layers(), checkedOnly, ToCanvas(f.WorkCanvas()),
                       f.CanvasFillColor(), Kept(f));
    if (f.LayersPanel()) f.LayersPanel()->SetUpdating(false);
    Apply(f, r);
  };
  a.Add({"acCollapseChecked", "Collapse Checked"}, [collapse] { collapse(true); });
  a.Add({"acCollapseAll", "Collapse All"}, [collapse] { collapse(false); });
  // All four moves act on the active layer. Apply makes the moved layer active at its new index.
  const auto move = [&f](LayerMove m) {
    Apply(f, MoveActiveLayer(f.Layers(), f.ActiveLayerIndex(), m));
  };
  a.Add({"acMoveToFirst", "Move To First", nullptr, {}, "go-top"},
        [move] { move(LayerMove::ToFirst); });
  a.Add({"acMoveToLast", "Move To Last", nullptr, {}, "go-bottom"},
        [move] { move(LayerMove::ToLast); });
  a.Add({"acMoveUp", "Move Up", nullptr, {}, "go-up"}, [move] { move(LayerMove::Up); });
  a.Add({"acMoveDown", "Move Down", nullptr, {}, "go-down"}, [move] { move(LayerMove::Down); });
  a.Add({"acShowThisOnly", "Show This Only"}, [&f] {
    if (!f.ActiveLayer()) return;
    // The panel's selected item takes precedence over the active index when the panel exists.
    const int index = f.LayersPanel() ? f.LayersPanel()->ItemIndex() : f.ActiveLayerIndex();
    Apply(f, ShowThisOnly(f.Layers(), index));
  });
  // The lock state is saved and restored rather than cleared, so a caller that already held the
  // lock keeps it. LayersChanged runs only after the lock is restored.
  const auto showAll = [&f](bool visible) {
    const bool saved = f.Locked();
    f.SetLocked(true);
    SetAllVisible(f.Layers(), visible, f.ActiveLayerIndex());
    f.SetCurrentPage(kPageAllLayers);
    f.SetLocked(saved);
    f.LayersChanged();
  };
  a.Add({"acShowAll", "Show All", "Select All"}, [showAll] { showAll(true); });
  a.Add({"acHideAll", "Hide All", "UnSelect All"}, [showAll] { showAll(false); });
  a.Add({"acResizeCanvasWithThis", "Resize Canvas with this"}, [&f] {
    CanvasSize c = ToCanvas(f.WorkCanvas());
    // CanvasFromLayer fills c in place. When it returns false, the work canvas and its on-state
    // stay as they were.
    if (!CanvasFromLayer(f.Layers(), f.ActiveLayerIndex(), c)) return;
    f.SetWorkCanvas(ToWork(c));
    f.SetWorkCanvasOn(true);
    f.LayersChanged();
  });
  // The canvas is fitted to the layers before the views are homed, so HomeCanvas works on the new
  // size.
  a.Add({"acResizeCanvasWithAll", "Resize Canvas with All", "Auto Canvas Size"}, [&f] {
    f.FitCanvasToLayers();
    f.SetWorkCanvasOn(true);
    f.LayersChanged();
    f.HomeCanvas();
  });
  // Returns the first chosen file, or an empty string on cancel, which the callers treat as "do
  // nothing".
  const auto openPicture = [&f]() -> std::string {
    FileRequest req;
    req.Title = Tr("Open Raster File");
    req.Folder = OpenStartFolder(f.Files().LastOpenRoot);
    req.Filters = PictureOpenFilters(false);
    req.SelectedFilter = req.Filters.value(0);
    const QStringList files = f.Dialogs().OpenFileNames(req, false);
    return files.isEmpty() ? std::string() : files.front().toStdString();
  };
  a.Add({"acLoadImage", "Load Image"}, [&f, openPicture] {
    if (!f.ActiveLayer()) return;
    const std::string path = openPicture();
    if (path.empty()) return;
    // The active layer's image is recorded in the history before the file replaces it.
    Touch(f, LayerScope::Active, History::kImage);
    Apply(f, LoadLayerImage(f.Layers(), f.ActiveLayerIndex(), path));
  });
  a.Add({"acLoadMask", "Load Mask"}, [&f, openPicture] {
    if (!f.ActiveLayer()) return;
    const std::string path = openPicture();
    if (path.empty()) return;
    Touch(f, LayerScope::Active, History::kMask);
    Apply(f, LoadLayerMask(f.Manager(), f.Layers(), f.ActiveLayerIndex(), path));
  });
  // Saving a mask needs a layer with a mask. The Folder field carries a proposed full export name
  // built from the layer's name.
  const auto savePicture = [&f](const char* title, bool mask) {
    const PRasImage layer = f.ActiveLayer();
    if (!layer || (mask && !LayerHasMask(*layer))) return;
    FileRequest req;
    req.Title = Tr(title);
    req.Folder =
        QString::fromStdString(ProposedExportName(f.Files().LastSaveRoot, layer->Name, ""));
    req.Filters = Filters(kRasterSaveFilter);
    req.SelectedFilter = req.Filters.value(0);
    const QString chosen = f.Dialogs().SaveFileName(req);
    if (chosen.isEmpty()) return;
    // The filter the user chose: the one whose extension the name has, else the first.
    int filter = 1;
    for (int i = 0; i < 3; ++i)
      if (chosen.endsWith(QStringList({".bmp", ".jpg", ".gif"})[i], Qt::CaseInsensitive))
        filter = i + 1;
    const std::string path = ExportFileName(chosen.toStdString(), filter);
    // The save folder is remembered before the save runs, whatever its result.
    f.Files().LastSaveRoot = FolderOf(path);
    Apply(f, mask ? SaveLayerMask(f.Layers(), f.ActiveLayerIndex(), path)
                  : SaveLayerImage(f.Layers(), f.ActiveLayerIndex(), path));
  };
  a.Add({"acSaveImage", "Save Image"}, [savePicture] { savePicture("Save Raster File", false); });
  a.Add({"acSaveMask", "Save Mask"}, [savePicture] { savePicture("Save Mask Raster File", true); });
  // Each listed action needs an active layer. acSaveMask also needs that layer to have a mask.
  for (const char* id :
       {"acNewMask", "acDuplicateImage", "acTrashImage", "acTrashMask", "acClearImage",
        "acShowThisOnly", "acResizeCanvasWithThis", "acLoadImage", "acLoadMask", "acSaveImage"})
    a.SetEnabledWhen(id, [&f] { return f.ActiveLayer() != nullptr; });
  a.SetEnabledWhen("acSaveMask",
                   [&f] { return f.ActiveLayer() && LayerHasMask(*f.ActiveLayer()); });

  // ---- the panel
  RasListFrame1 = new TRasListBoxFrame(pnlLayerList);
  RasListFrame1->setObjectName(QStringLiteral("RasListFrame1"));
  RasListFrame1->SetEnableCheckBox(true);
  RasListFrame1->SetShowImageName(true);
  RasListFrame1->AllowReorder = true;
  // The panel's own thumb size, unless the settings file keeps one.
  if (!Settings().HasKey(RasListFrame1->SettingsSection(), "FThumbWidth")) {
    RasListFrame1->SetThumbWidth(64);
    RasListFrame1->SetThumbHeight(48);
  }
  pnlLayerList->layout()->addWidget(RasListFrame1);
  // The cast takes pnlLayerList's layout to be a box layout. A stretch of 1 lets the list take the
  // spare height, so the button row keeps its natural height.
  static_cast<QBoxLayout*>(pnlLayerList->layout())->setStretchFactor(RasListFrame1, 1);

  auto* buttons = new QWidget(pnlLayerList);
  buttons->setObjectName(QStringLiteral("pnlLayerButtons"));
  // With no margins or spacing, the buttons sit edge to edge under the list.
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QToolButton* btnNewImage = PanelButton(buttons, a.Get("acNewImage"), "btnNewImage");
  QToolButton* btnNewMask = PanelButton(buttons, a.Get("acNewMask"), "btnNewMask");
  QToolButton* btnDuplicate = PanelButton(buttons, a.Get("acDuplicateImage"), "btnDuplicate");
  QToolButton* btnTrash = PanelButton(buttons, a.Get("acTrashImage"), "btnTrash");
  QToolButton* btnTrashMask = PanelButton(buttons, a.Get("acTrashMask"), "btnTrashMask");
  // This menu holds the collapse and move actions. It opens straight from btnLayerEdit because of
  // InstantPopup.
  pmLayerEdit = new QMenu(this);
  pmLayerEdit->setObjectName(QStringLiteral("pmLayerEdit"));
  pmLayerEdit->addActions({a.Get("acCollapseChecked"), a.Get("acCollapseAll")});
  pmLayerEdit->addSeparator();
  pmLayerEdit->addActions(
      {a.Get("acMoveToFirst"), a.Get("acMoveToLast"), a.Get("acMoveUp"), a.Get("acMoveDown")});
  auto* btnLayerEdit = new QToolButton(buttons);
  btnLayerEdit->setObjectName(QStringLiteral("btnLayerEdit"));
  btnLayerEdit->setText(Tr("Layer Edit"));
  btnLayerEdit->setToolTip(Tr("Layer Edit"));
  btnLayerEdit->setIcon(EditorIcon("view-list-details"));
  btnLayerEdit->setMenu(pmLayerEdit);
  btnLayerEdit->setPopupMode(QToolButton::InstantPopup);
  btnLayerEdit->setAutoRaise(true);
  btnLayerEdit->setToolButtonStyle(Qt::ToolButtonIconOnly);
  btnLayerEdit->setIconSize(QSize(20, 20));
  // Two narrow symbol buttons; the action's caption would take the
  // button's text back whenever the action changes (a check, a translation).
  const auto symbolButton = [&](const char* id, const char* name, const char* symbol) {
    QToolButton* b = PanelButton(buttons, a.Get(id), name);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setText(QString::fromLatin1(symbol));
    // Because b is the connection's context, the connection ends when the button is destroyed.
    connect(a.Get(id), &QAction::changed, b,
            [b, symbol] { b->setText(QString::fromLatin1(symbol)); });
    return b;
  };
  QToolButton* sbSelectAll = symbolButton("acShowAll", "sbSelectAll", "V");
  QToolButton* sbUnSelectAll = symbolButton("acHideAll", "sbUnSelectAll", "X");
  // The stretch pushes the two symbol buttons to the right end of the row.
  for (QToolButton* b :
       {btnNewImage, btnNewMask, btnDuplicate, btnTrash, btnTrashMask, btnLayerEdit})
    row->addWidget(b);
  row->addStretch(1);
  row->addWidget(sbSelectAll);
  row->addWidget(sbUnSelectAll);
  pnlLayerList->layout()->addWidget(buttons);

  // This action is added here, after the panel exists, because it calls RasListFrame1.
  a.Add({"acRenameLayer", "Rename", "Rename the active layer"}, [this] {
    if (ActiveLayer()) RasListFrame1->RenameClick();
  });
  a.SetEnabledWhen("acRenameLayer", [&f] { return f.ActiveLayer() != nullptr; });
  pmThumb = new QMenu(this);
  pmThumb->setObjectName(QStringLiteral("pmThumb"));
  // What a layer's right-click offers first: its name, a copy, removal and
  // the brush library.
  pmThumb->addActions({a.Get("acRenameLayer"), a.Get("acDuplicateImage"), a.Get("acTrashImage")});
  pmThumb->addSeparator();
  pmThumb->addActions({a.Get("acAddToBrushes"), a.Get("acMakeBrush")});
  pmThumb->addSeparator();
  pmThumb->addActions({a.Get("acShowThisOnly"), a.Get("acShowAll"), a.Get("acHideAll")});
  QMenu* file = pmThumb->addMenu(Tr("File"));
  file->setObjectName(QStringLiteral("mnuThumbFile"));
  file->addActions(
      {a.Get("acSaveImage"), a.Get("acSaveMask"), a.Get("acLoadImage"), a.Get("acLoadMask")});
  pmThumb->addSeparator();
  pmThumb->addActions({a.Get("acResizeCanvasWithThis"), a.Get("acResizeCanvasWithAll")});
  // The right-click menu is shown on the list's paint box, not on the frame.
  RasListFrame1->pbRas->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(RasListFrame1->pbRas, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) {
            // The commands act on the active layer: the one right-clicked.
            const int item = RasListFrame1->ItemIndex();
            // RefreshStates runs after the active layer changes, so the menu's enabled states
            // match the right-clicked layer.
            if (item >= 0 && item != ActiveLayerIndex()) SetActiveLayer(item);
            actions_->RefreshStates();
            pmThumb->popup(RasListFrame1->pbRas->mapToGlobal(p));
          });
  // Enabled states are refreshed each time the layer edit menu opens.
  connect(pmLayerEdit, &QMenu::aboutToShow, this, [this] { actions_->RefreshStates(); });

  // ---- the panel's events
  RasListFrame1->OnClickThumb = [this](QObject*, TRasImage&, int index) { SetActiveLayer(index); };
  RasListFrame1->OnClickCheck = [this](QObject*) {
    // The list has set the layer's Visible already; the project changed.
    Doc().SetModified(true);
    // The page switches only when needed. Both the main view and pbRasSmall are then redrawn.
    if (CurrentPage() != kPageAllLayers) SetCurrentPage(kPageAllLayers);
    RenderCurrent();
    pbRasSmall->Render();
  };
  RasListFrame1->OnClickMask = [this](QObject*, TRasImage&, int) {
    SetCurrentPage(kPageActiveLayer);
    SetActiveTab(1);
  };
  // The list has reordered the layers itself; the dragged one is active.
  RasListFrame1->OnOrderChange = [this](QObject*, TRasImage&, int index) {
    SetActiveLayer(index);
    LayersChanged();
  };
  RasListFrame1->OnListMouseDown = [this](Qt::MouseButton, Qt::MouseButtons buttons,
                                          Qt::KeyboardModifiers mods, int index) {
    // With no layers this does nothing. Otherwise it keeps the pressed index, buttons and
    // modifiers in pointer_. Shift with the left button alone runs the show-only command.
    if (Layers().empty()) return;
    pointer_.DragIndex = index;
    pointer_.DragButtons = buttons;
    pointer_.DragShift = mods;
    if (buttons == Qt::LeftButton && mods == Qt::ShiftModifier) actions_->Trigger("acShowThisOnly");
  };
  // A thumbnail dropped on a button: that button's drop variant, only for a
  // plain left drag.
  RasListFrame1->OnDragOutside =
      [this, btnNewImage, btnNewMask, btnDuplicate, btnTrash, btnTrashMask](
          const QPoint& global, int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
        // Only a plain left drag of a real item counts. A right drag or any modifier drops
        // nothing.
        if (buttons != Qt::LeftButton || mods != Qt::NoModifier || index < 0) return;
        const auto is = [&global](QWidget* b) {
          // A button counts only while visible and when the drop point, mapped to its own
          // coordinates, lies inside its rect.
          return b->isVisible() && b->rect().contains(b->mapFromGlobal(global));
        };
        TRasFrame& f = *this;
        if (is(btnNewImage)) {
          // Unlike acNewImage, this variant asks for no size. The canvas the command may change is
          // then stored back in the frame.
          actions_->Run(Tr("New Image"), [&f] {
            CanvasSize canvas = ToCanvas(f.WorkCanvas());
            Apply(f, NewImageLikeActive(f.Manager(), f.Layers(), f.ActiveLayerIndex(),
                                        f.CanvasFillColor(), canvas));
            f.SetWorkCanvas(ToWork(canvas));
            f.SetCurrentPage(kPageActiveLayer);
            f.SetActiveTab(0);
          });
        } else if (is(btnNewMask)) {
          actions_->Run(Tr("New Mask"), [&f] {
            Touch(f, LayerScope::Active, History::kMask);
            Apply(f, NewMask(f.Layers(), f.ActiveLayerIndex(), LayerScope::Active));
            f.SetCurrentPage(kPageActiveLayer);
            f.SetActiveTab(1);
          });
        } else if (is(btnDuplicate)) {
          actions_->Run(Tr("Duplicate Image"), [&f] {
            // The copy is made in place from the active layer and asks no scope question.
            Apply(f, DuplicateActiveInPlace(f.Manager(), f.Layers(), f.ActiveLayerIndex()));
          });
        } else if (is(btnTrash)) {
          // This is the only drop variant that acts on the dragged index instead of the active
          // layer.
          actions_->Run(Tr("Trash Image"), [&f, index] {
            Apply(f, TrashImageAt(f.Manager(), f.Layers(), index, Kept(f)));
          });
        } else if (is(btnTrashMask)) {
          actions_->Run(Tr("Trash Mask"), [&f] {
            Touch(f, LayerScope::Active, History::kMask);
            Apply(f, TrashMasks(f.Layers(), f.ActiveLayerIndex(), LayerScope::Active));
          });
        }
      };
  // The layers are handed to the list last, after every callback above is in place.
  RasListFrame1->SetList(&Layers());
}

}  // namespace tv::app
