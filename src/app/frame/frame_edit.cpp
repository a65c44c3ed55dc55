#include "app/frame/frame_edit.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryFile>
#include <QToolBar>
#include <cstdlib>
#include <cstring>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/frame/current_page.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/tools/tool.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/bitmap_view.h"
#include "engine/settings_store.h"
#include "model/document/ras_image_manager.h"
#include "model/io/image_limits.h"
#include "model/io/temp_files.h"
#include "model/shell/app_info.h"

namespace tv::app {

Bitmap BitmapFromImage(const QImage& image) {
  Bitmap b;
  if (image.isNull()) return b;
  const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
  b.SetPixelFormat(PixelFormat::Bit24);
  b.SetSize(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(b.ScanLine(y), rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 3);
  return b;
}

TEditCommands::TEditCommands(TRasFrame& frame)
    : QObject(&frame), frame_(frame), history_(frame.Doc()) {
  StartProgram = [](const QString& program, const QStringList& args) {
    return QProcess::startDetached(program, args);
  };
  EditorActions& a = frame.Actions();
  const auto key = [](QKeyCombination k) { return QKeySequence(k); };
  // Ctrl+Z is plain Undo, as in every editor with a history; Ctrl+U stays.
  a.Add({"acUndo",
         "Undo",
         "Undo the last change",
         {key(Qt::CTRL | Qt::Key_Z), key(Qt::CTRL | Qt::Key_U)},
         "edit-undo"},
        [this] { Undo(); });
  a.Add({"acRedo",
         "Redo",
         "Redo what Undo took back",
         {key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), key(Qt::CTRL | Qt::Key_Y)},
         "edit-redo"},
        [this] { Redo(); });
  a.Add({"acCopy", "Copy", "Copy the whole picture", {key(Qt::CTRL | Qt::Key_C)}, "edit-copy"},
        [this] { Copy(); });
  a.Add({"acPaste",
         "Paste",
         "Paste the clipboard's picture as a new layer",
         {key(Qt::CTRL | Qt::Key_V)},
         "edit-paste"},
        [this] { Paste(); });
  a.Add({"acCopyActiveLayer", "Copy Active Layer", "Copy the active layer's own picture"},
        [this] { CopyActiveLayer(); });
  a.Add({"acPasteToImageEditor", "Paste to Image Editor",
         "Open the clipboard's picture in the image editor named in the settings file"},
        [this] { PasteToImageEditor(); });
  a.SetEnabledWhen("acUndo", [this] { return history_.CanUndo(); });
  a.SetEnabledWhen("acRedo", [this] { return history_.CanRedo(); });
  // Every named command is one step of the history.
  a.OnCommandStart = [this](const QString& caption) {
    QString name = caption;
    history_.Begin(name.remove(QLatin1Char('&')).toStdString());
  };
  a.OnCommandEnd = [this] { history_.End(); };
  // Undo and Redo follow changes made outside commands too (a slider).
  history_.OnChanged = [this] {
    if (!frame_.Actions().Running()) frame_.Actions().RefreshStates();
  };
  const int64_t mb = Settings().ReadInteger(kHistorySection, kHistoryBudgetKey, 0);
  if (mb > 0) history_.SetBudget(static_cast<size_t>(mb) << 20);
  a.SetEnabledWhen("acCopy", [this] { return !frame_.Layers().empty(); });
  a.SetEnabledWhen("acCopyActiveLayer", [this] { return frame_.ActiveLayer() != nullptr; });

  // The debug sequence: Ctrl+Shift+Q, Ctrl+J, Ctrl+K (Ctrl+Q quits). Shift
  // may stay held for the last two.
  a.Add({"acTypeQ", "Debug Key Q", nullptr, {key(Qt::CTRL | Qt::SHIFT | Qt::Key_Q)}},
        [this] { TypeKey('Q'); });
  a.Add({"acTypeJ",
         "Debug Key J",
         nullptr,
         {key(Qt::CTRL | Qt::Key_J), key(Qt::CTRL | Qt::SHIFT | Qt::Key_J)}},
        [this] { TypeKey('J'); });
  a.Add({"acTypeK",
         "Debug Key K",
         nullptr,
         {key(Qt::CTRL | Qt::Key_K), key(Qt::CTRL | Qt::SHIFT | Qt::Key_K)}},
        [this] { TypeKey('K'); });
  // Every other key empties the buffer: keys that reach a widget are not
  // shortcuts, so they are not in the frame's key table.
  qApp->installEventFilter(this);
}

// Runs after the frame's own destructor (a child QObject): frame_ is not used.
TEditCommands::~TEditCommands() {
  if (qApp) qApp->removeEventFilter(this);
  for (const QString& f : tempFiles_) {
    QFile::remove(f);
    QDir().rmdir(QFileInfo(f).absolutePath());  // its private folder
  }
}

void TRasFrame::SaveUndo(const PRasImage& layer) {
  History& h = edit_->Hist();
  if (layer && h.InCommand()) {
    h.TouchLayer(*layer);
  } else if (layer) {
    // A gesture on the canvas: one step until the button goes up. A layer
    // dragged along changes only its place; a paint stroke announces the
    // rectangles it stamps.
    const TTool* tool = tools_->ToolOf(tools_->Mode());
    const bool drag = tools_->LayerDragging();
    const char* name = tool && tool->Info().Name ? tool->Info().Name : "Edit";
    h.BeginGesture(drag ? "Move " + layer->Name : std::string(name));
    if (!drag && !(tool && tool->Info().Stroke)) h.TouchLayer(*layer);
  }
  if (onSaveUndo_) onSaveUndo_(layer);
}

void TEditCommands::AfterLayerChange() {
  frame_.LayersChanged();
  frame_.Actions().RefreshStates();
}

// The document announces what the history put back, so the views and the
// modified mark follow its notices as for any change.
void TEditCommands::Undo() {
  if (history_.Undo()) frame_.Actions().RefreshStates();
}

void TEditCommands::Redo() {
  if (history_.Redo()) frame_.Actions().RefreshStates();
}

void TEditCommands::JumpTo(size_t count) {
  if (history_.JumpTo(count)) frame_.Actions().RefreshStates();
}

void TEditCommands::FillHistoryMenu(QMenu* menu) {
  menu->clear();
  history_.Close();
  history_.Adopt();
  const size_t n = history_.Count();
  QAction* head = menu->addAction(
      TrFormat("%1 steps kept (%2 MB)", static_cast<qulonglong>(n),
               QString::number(static_cast<double>(history_.Bytes()) / (1 << 20), 'f', 1)));
  head->setObjectName(QStringLiteral("acHistoryCount"));
  head->setEnabled(false);
  menu->addSeparator();
  // The oldest state first; the check mark is where the project stands.
  const auto add = [&](const QString& text, size_t count) {
    QAction* a = menu->addAction(text);
    a->setCheckable(true);
    a->setChecked(history_.Position() == count);
    connect(a, &QAction::triggered, this, [this, count] {
      frame_.Actions().Run(Tr("History"), [this, count] { JumpTo(count); });
    });
  };
  add(Tr("Original State"), 0);
  for (size_t i = 0; i < n; ++i) add(QString::fromStdString(history_.Name(i)), i + 1);
}

void TEditCommands::SetClipboardImage(const QImage& image) {
  // image/png for other programs, plus every image format Qt offers.
  auto* data = new QMimeData;
  data->setImageData(image);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (image.save(&buffer, "PNG")) data->setData(QStringLiteral("image/png"), png);
  QGuiApplication::clipboard()->setMimeData(data);
}

void TEditCommands::Copy() {
  if (frame_.Layers().empty()) return;
  Bitmap page;
  if (!RenderWholePicture(frame_, page)) return;
  SetClipboardImage(BitmapView(page).copy());
}

void TEditCommands::CopyActiveLayer() {
  const PRasImage layer = frame_.ActiveLayer();
  if (!layer || !layer->Image || !layer->Image->HasPixels()) return;
  // On the Active Layer page: what its tab shows (the mask, one channel).
  if (frame_.CurrentPage() == kPageActiveLayer) {
    Bitmap page;
    if (!tv::RenderCurrentPage(frame_.Layers(), ActiveLayerPageState(frame_), page)) return;
    SetClipboardImage(BitmapView(page).copy());
    return;
  }
  SetClipboardImage(BitmapView(*layer->Image).copy());
}

void TEditCommands::Paste() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return;  // text and other data are ignored
  if (const std::string why = CheckImageSize(image.width(), image.height()); !why.empty()) {
    frame_.Dialogs().ShowError(Tr("Paste"), QString::fromStdString(why));
    return;
  }
  const Bitmap bmp = BitmapFromImage(image);
  TRasImageList& layers = frame_.Layers();
  const bool wasEmpty = layers.empty();
  const std::string name = "ClipBoard" + std::to_string(layers.size());
  auto layer = frame_.Manager().CreateImageFromBitmap(name, &bmp);
  if (!layer) return;
  if (wasEmpty) frame_.SetWorkCanvas({bmp.Width(), bmp.Height()});
  layers.insert(layers.begin(), std::move(layer));
  // The pasted layer is the one the user works on next.
  frame_.LayersChanged();
  frame_.SetActiveLayer(0);
  frame_.Actions().RefreshStates();
}

void TEditCommands::PasteToImageEditor() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) {
    frame_.Dialogs().ShowMessage(Tr("Paste to Image Editor"),
                                 Tr("The clipboard holds no picture. Copy one first."));
    return;
  }
  // A private folder named after this process: a run that is killed
  // leaves it to the next start's sweep of stale temporary files.
  std::string folder = TempFolder() + TempFolderPattern();
  if (!mkdtemp(folder.data())) {
    frame_.Dialogs().ShowError(
        Tr("Paste to Image Editor"),
        TrFormat("Could not write \"%1\".", TempFolder() + TempFolderPattern()));
    return;
  }
  QFile file(QString::fromStdString(folder) + QStringLiteral("/clipboard.png"));
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG")) {
    frame_.Dialogs().ShowError(Tr("Paste to Image Editor"),
                               TrFormat("Could not write \"%1\".", file.fileName()));
    file.remove();
    QDir().rmdir(QString::fromStdString(folder));
    return;
  }
  file.close();
  tempFiles_ << file.fileName();
  const QString program = QString::fromStdString(
      Settings().ReadString(kClipboardSection, kImageEditorKey, kDefaultImageEditor));
  if (program.trimmed().isEmpty() || !StartProgram(program, {file.fileName()}))
    frame_.Dialogs().ShowError(Tr("Paste to Image Editor"),
                               TrFormat("Could not start \"%1\".", program));
}

void TEditCommands::FillMenu(QMenu* editMenu) {
  const EditorActions& a = frame_.Actions();
  editMenu->addAction(a.Get("acUndo"));
  editMenu->addAction(a.Get("acRedo"));
  QMenu* history = editMenu->addMenu(Tr("History"));
  history->setObjectName(QStringLiteral("mnuHistory"));
  connect(history, &QMenu::aboutToShow, this, [this, history] { FillHistoryMenu(history); });
  editMenu->addSeparator();
  QMenu* clip = editMenu->addMenu(Tr("Clip Board"));
  clip->setObjectName(QStringLiteral("mnuClipBoard"));
  for (const char* id : {"acCopy", "acPaste", "acCopyActiveLayer", "acPasteToImageEditor"})
    clip->addAction(a.Get(id));
  for (QMenu* m : {editMenu, clip})
    connect(m, &QMenu::aboutToShow, &frame_.Actions(), &EditorActions::RefreshStates);
}

void TEditCommands::TypeKey(QChar letter) {
  // The last three letters count: a stray Ctrl+J or Ctrl+K before the
  // sequence does not spoil it.
  typedKeys_ = (typedKeys_ + letter).right(3);
  if (typedKeys_.toUpper() == QLatin1String("QJK")) ToggleDebugMode();
}

void TEditCommands::LeaveDebugMode() {
  typedKeys_.clear();
  if (frame_.DebugMode()) ToggleDebugMode();
}

void TEditCommands::ToggleDebugMode() {
  typedKeys_.clear();  // a further table key must not toggle again
  frame_.SetDebugMode(!frame_.DebugMode());
  if (auto* bar = frame_.findChild<QToolBar*>(QStringLiteral("ctrbarRas")))
    bar->setVisible(frame_.DebugMode());
  if (OnDebugModeChanged) OnDebugModeChanged(frame_.DebugMode());
}

bool TEditCommands::eventFilter(QObject* watched, QEvent* e) {
  // Any other key breaks the sequence, a shortcut's key too: those are seen
  // only as ShortcutOverride before their command runs.
  const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride;
  if (key && !typedKeys_.isEmpty()) {
    const auto* k = static_cast<QKeyEvent*>(e);
    const auto* w = qobject_cast<QWidget*>(watched);
    const bool modifierOnly = k->key() == Qt::Key_Control || k->key() == Qt::Key_Shift ||
                              k->key() == Qt::Key_Alt || k->key() == Qt::Key_Meta;
    const bool sequenceKey =
        (k->modifiers() & Qt::ControlModifier) &&
        (k->key() == Qt::Key_Q || k->key() == Qt::Key_J || k->key() == Qt::Key_K);
    if (w && w->window() == frame_.window() && !modifierOnly && !sequenceKey) typedKeys_.clear();
  }
  return false;
}

}  // namespace tv::app
