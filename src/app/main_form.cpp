/*
 * Builds the main window around one TRasFrame, which holds the editor's actions, panels and
 * document. The constructor reads the maker and link settings and creates the shell services. It
 * then registers the form's own commands and lays the menu bar out of the frame's actions by id.
 * The order matters: an id not yet registered when BuildMenus runs is silently left out of its
 * menu. Mnemonics go in once every menu exists. The window title follows the document's file state
 * through a subscription, and the destructor removes that subscription and the frame's refresh
 * callback.
 */
#include "app/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QIcon>
#include <QMenuBar>
#include <QStatusTipEvent>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/context/standard_keys.h"
#include "app/frame/frame_brushes.h"
#include "app/frame/frame_edit.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/mnemonics.h"
#include "app/i18n/tr.h"
#include "app/services/shell_services.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/settings_panel.h"
#include "engine/settings_store.h"
#include "model/document/brush_library.h"
#include "model/shell/app_info.h"

namespace tv::app {

TMainForm::TMainForm(const FrameServices& services, QWidget* parent) : QMainWindow(parent) {
  frame_ = new TRasFrame(services, this);
  setCentralWidget(frame_);
  setWindowTitle(TitleText());
  setWindowIcon(QIcon(QStringLiteral(":/icons/tollvane.svg")));
  MakerSettings maker;
  maker.Read(Settings());
  makerName_ = maker.ContactName;
  makerContact_ = maker.ContactAddress;
  links_.Read(Settings());
  // Created before BuildMenus because the Help menu's tutorials are filled through shell_, and the
  // help commands' URL callback calls it.
  shell_ = new TShellServices(*frame_, maker, this);
  RegisterFormCommands();
  BuildMenus();
  AddStandardKeys(frame_->Actions());
  // Only menus that exist now are lettered and hooked, so this must follow BuildMenus; menus built
  // later would need another call.
  InstallMnemonics(this);
  // F10 opens the first menu, as on other desktops; Alt alone reaches the
  // bar through the style.
  auto* menuKey = new QAction(this);
  menuKey->setObjectName(QStringLiteral("acMenuBarKey"));
  menuKey->setShortcut(QKeySequence(Qt::Key_F10));
  connect(menuKey, &QAction::triggered, this, [this] {
    // In full view the bar is hidden and F10 does nothing; otherwise the first visible, enabled
    // top-level menu becomes active, skipping hidden or disabled ones.
    if (!menuBar()->isVisible()) return;
    for (QAction* a : menuBar()->actions()) {
      if (!a->isVisible() || !a->isEnabled()) continue;
      menuBar()->setActiveAction(a);
      return;
    }
  });
  addAction(menuKey);
  // Full view removes the menu; its commands keep their keys (the actions
  // live on the frame).
  frame_->SetOnInterfaceRefresh([this](TRasFrame* f) { menuBar()->setVisible(!f->FullView()); });
  // The returned token is kept so the destructor can unsubscribe; only FileState notices rebuild
  // the title, other changes leave it alone.
  docListener_ = frame_->Doc().Subscribe([this](const Project::Notice& n) {
    if (n.Kind == Project::Change::FileState) setWindowTitle(TitleText());
  });
}

// Both the refresh callback and the document listener capture this, so they are removed before the
// window's members go away.
TMainForm::~TMainForm() {
  frame_->SetOnInterfaceRefresh(nullptr);
  frame_->Doc().Unsubscribe(docListener_);
}

// A modified project titled "Sketch" gives "Sketch* – Tollvane"; the asterisk comes from
// Doc().Modified(), not from the frame's title.
QString TMainForm::TitleText() const {
  QString name = frame_->ProjectTitle();
  if (frame_->Doc().Modified()) name += QLatin1Char('*');
  return name + QStringLiteral(" \u2013 Tollvane");
}

// A translation of this pattern is used only if it keeps exactly %1 and %2, as TrFormatValues
// checks; the result ends in a space.
QString TMainForm::CaptionText() { return TrFormat("%1 (%2) ", AppName(), VersionString()); }

void TMainForm::RegisterFormCommands() {
  EditorActions& a = frame_->Actions();
  TRasFrame* f = frame_;
  // Closing goes through closeEvent, so exiting from the menu asks about unsaved changes like any
  // other close.
  a.Add({"acExit", "Exit", nullptr, {}, "application-exit"}, [this] { close(); });
  // The canvas menu's name for "Resize Canvas with All".
  a.Add({"acAutoCanvasSize", "Auto Canvas Size", "Canvas from all layers"},
        [f] { f->Actions().Trigger("acResizeCanvasWithAll"); });
  // The brush's colour mode and colours, as the settings panel sets them.
  a.AddCheck(
      {"acMonoColor", "Mono Color", "Paint the brush's shape in the fore colour"},
      [f] { return f->ToolSettings().Brush.MonoColor; },
      [f] {
        // Before any paint tool ran the brush is not built yet.
        if (f->ToolSettings().Brush.Empty()) f->SettingsPanel()->BuildBrush();
        // Flips the current mode; the first lambda reports the same flag as the item's check mark.
        f->SettingsPanel()->SetMonoColor(!f->ToolSettings().Brush.MonoColor);
      });
  a.Add({"acForeColor", "Fore Color", "Choose the fore colour"}, [f] {
    // An empty result from the picker leaves the fore colour as it is; the dialog title goes
    // through Tr like the caption.
    if (const auto c = f->Dialogs().PickColor(Tr("Fore Color"), f->ToolSettings().ForeColor))
      f->SettingsPanel()->SetForeColor(*c);
  });
  a.Add({"acBackColor", "Back Color", "Choose the back colour"}, [f] {
    if (const auto c = f->Dialogs().PickColor(Tr("Back Color"), f->ToolSettings().BackColor))
      f->SettingsPanel()->SetBackColor(*c);
  });
  RegisterHelpCommands(a, links_,
                       [this](const QUrl& u) { shell_->OpenUrl(u); });  // help_commands.cpp
}

QMenu* TMainForm::AddMenu(QMenu* parent, const char* name, const char* caption) {
  // The caption is translated at creation; the object name is the key the language walk uses for
  // this menu.
  QMenu* m = parent ? parent->addMenu(Tr(caption)) : menuBar()->addMenu(Tr(caption));
  m->setObjectName(QString::fromLatin1(name));
  // Check marks and enabled states are read as the menu opens.
  connect(m, &QMenu::aboutToShow, &frame_->Actions(), &EditorActions::RefreshStates);
  return m;
}

void TMainForm::AddActions(QMenu* menu, std::initializer_list<const char*> ids) {
  for (const char* id : ids) {
    // A null entry becomes a separator; an id the actions do not know is skipped without any
    // notice.
    if (!id)
      menu->addSeparator();
    else if (QAction* action = frame_->Actions().Get(id))
      menu->addAction(action);
  }
}

void TMainForm::BuildMenus() {
  EditorActions& a = frame_->Actions();
  QMenu* frameFile = frame_->FileMenu();
  // Reuses the frame file menu's own submenu by its object name, so the same QMenu and its items
  // appear in both places.
  const auto frameSubMenu = [frameFile](const char* name) {
    return frameFile->findChild<QMenu*>(QString::fromLatin1(name))->menuAction();
  };

  // ---- File: the frame's file commands; the submenus (Import, recent
  // files, Debug) are the frame's own, filled when the frame's drop-down
  // would be.
  mnuFile = AddMenu(nullptr, "mnuFile", "&File");
  mnuFile->setToolTipsVisible(true);  // a disabled item says why
  AddActions(mnuFile, {"acNewProject", "acOpenProject", "acSaveProject", "acSaveProjectAs"});
  mnuFile->addAction(frameSubMenu("mnuImport"));
  AddActions(mnuFile, {"acExportRaster", "acExportActiveLayer", "acShareArtWork", nullptr});
  mnuFile->addAction(frameSubMenu("mnuRecent"));
  AddActions(mnuFile, {"acClearOpenedHistry", nullptr, "acCheckUpdate", "Print1", "acCloseAll"});
  mnuFile->addAction(frameSubMenu("mnuDebug"));
  AddActions(mnuFile, {nullptr, "acExit"});
  // Forwarding the signal lets the frame's handlers fill the shared submenus when this File menu
  // opens, not only the frame's drop-down.
  connect(mnuFile, &QMenu::aboutToShow, frameFile, &QMenu::aboutToShow);

  // ---- Layer: every layer and mask command of the layers panel.
  mnuLayer = AddMenu(nullptr, "mnuLayer", "&Layer");
  AddActions(mnuLayer, {"acNewImage", "acNewMask", "acDuplicateImage", "acTrashImage",
                        "acTrashMask", "acClearImage", nullptr});
  // The same QAction objects as the panel's menu, so states and triggers are shared rather than
  // copied.
  mnuLayer->addActions(frame_->LayerEditMenu()->actions());
  AddActions(mnuLayer, {nullptr, "acShowAll", "acHideAll", "acResizeCanvasWithAll"});

  // ---- Edit
  mnuEdit = AddMenu(nullptr, "mnuEdit", "&Edit");
  frame_->Edit().FillMenu(mnuEdit);  // Undo, Redo, Clip Board
  QMenu* tools = AddMenu(mnuEdit, "mnuEditTools", "Edit");
  AddActions(tools, {"acFreeMode", nullptr, "acMove", "acCrop", "acRotate", "acResize"});
  QMenu* draw = AddMenu(mnuEdit, "mnuDraw", "Draw");
  AddActions(draw,
             {"acSprayPaint", "acBrightnessPaint", "acContrastPaint", "acSaturationPaint",
              "acBlurPaint", "acEraser", "acFillPaint", "acText", nullptr, "acFillColor", nullptr});
  QMenu* brushMode = AddMenu(draw, "mnuBrushMode", "Brush Mode");
  AddActions(brushMode, {"acUserDefineColor", "acOriginalBrush"});
  QMenu* layer = AddMenu(mnuEdit, "mnuEditLayer", "Layer");
  AddActions(layer, {"acNewImage", "acNewMask", "acDuplicateImage", "acTrashMask", "acTrashImage",
                     "acClearImage"});
  QMenu* process = AddMenu(mnuEdit, "mnuImageProcess", "Image Process");
  AddActions(process, {"acBriContrSatur"});

  // ---- Settings
  mnuSettings = AddMenu(nullptr, "mnuSettings", "&Settings");
  AddActions(mnuSettings, {"acTransparentColor", "acDefineCanvasColor", "acDefineFontColor"});
  QMenu* canvasSize = AddMenu(mnuSettings, "mnuSettingsCanvas", "Canvas");
  AddActions(canvasSize, {"acDefineCanvasSize", "acInputCanvasSize", "acAutoCanvasSize"});

  // ---- Display
  mnuDisplay = AddMenu(nullptr, "mnuDisplay", "&Display");
  QMenu* view = AddMenu(mnuDisplay, "mnuView", "View");
  AddActions(view,
             {"acHomeAll", "acHomeCanvas", "acHomeActiveLayer", "acActualSize", nullptr, "acZoomIn",
              "acZoomOut", nullptr, "acPanLeft", "acPanUp", "acPanRight", "acPanDown"});
  QMenu* canvas = AddMenu(mnuDisplay, "mnuCanvas", "Canvas");
  AddActions(canvas, {"acCanvasFrame", "acWorkCanvas", "acOnlyInside", "acDarkOutside"});
  AddActions(mnuDisplay, {"acAlphaOn", "acActLyrFrame"});
  QMenu* mode = AddMenu(mnuDisplay, "mnuDisplayMode", "Display Mode");
  AddActions(mode, {"acRealImage", "acRectangle", nullptr, "acSwitchDisplayMode"});
  AddActions(mnuDisplay, {"acRightPanel", "acFullView"});

  // ---- Brush
  mnuBrush = AddMenu(nullptr, "mnuBrush", "&Brush");
  frame_->Brushes().FillMenu(mnuBrush);  // Brushes, library commands (frame_brushes.cpp)
  AddActions(mnuBrush, {nullptr, "acMonoColor", "acForeColor", "acBackColor"});

  // ---- Help
  mnuHelp = AddMenu(nullptr, "mnuHelp", "&Help");
  mnuHelp->setToolTipsVisible(true);
  AddActions(mnuHelp, {"acHelp"});
  // Made without AddMenu, so opening it does not refresh action states; both the menu and its
  // action carry the name.
  QMenu* tutorials = mnuHelp->addMenu(Tr("Tutorials"));
  tutorials->setObjectName("mnuTutorials");
  tutorials->menuAction()->setObjectName("mnuTutorials");
  // The Tutorials entry shows only when FillTutorials reports that it added something from the
  // data folder.
  tutorials->menuAction()->setVisible(
      shell_->FillTutorials(tutorials, QString::fromStdString(DataPath() + "Tutorials/")));
  AddActions(mnuHelp, {"acCharity", nullptr, "acAbout", nullptr, "acEmailMe", "acJoinMailingList",
                       "acHomeWeb", nullptr, "acCheckUpdate"});
  // One refresh up front so states are right before any menu has been opened.
  a.RefreshStates();
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // showEvent runs on every show; the homing, frame entry, startup check and callback run only the
  // first time.
  if (shown_) return;
  shown_ = true;
  frame_->HomeCanvas();
  frame_->FrameEnter();
  shell_->StartupCheck();
  if (OnFirstShow) OnFirstShow();
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // With no ConfirmClose set, the window closes without asking about the project.
  if (!ConfirmClose) {
    e->accept();
    return;
  }
  // Only unsaved changes are asked about, once; Cancel, Escape, a cancelled
  // or failed save keep the window and the project.
  if (!frame_->MaySaveChanges(Tr("Exit"))) {
    e->ignore();
    return;
  }
  e->accept();
}

bool TMainForm::event(QEvent* e) {
  // Menu status tips go to the frame's first status panel; returning true keeps QMainWindow from
  // handling them too.
  if (e->type() == QEvent::StatusTip) {
    frame_->SetStatusText(0, static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

void TMainForm::WriteInformation(SettingsStore& s) const {
  s.WriteString("Application Info", "mApplicationName", AppName());
  s.WriteString("Application Info", "mApplicationPath", AppPath());
  s.WriteString("Maker", "ContactName", makerName_.toStdString());
  s.WriteString("Maker", "ContactAddress", makerContact_.toStdString());
  // The date is the moment of writing, in ISO form; the name and address are those read from the
  // settings at construction.
  s.WriteString("Maker", "Date", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString());
}

}  // namespace tv::app
