/*
 * Builds the brush browser window: a button row, the thumbnail list frame and an opacity slider,
 * with each button wired to one of the click methods below. The constructor applies the run-wide
 * opacity and 100 pixel thumbnails, then ReadSettings replaces the thumbnail size and the add
 * folder from the settings store. The destructor writes them back, so every close saves. Adding
 * and deleting act at once on the list the frame is attached to. showEvent clears Chosen and, with
 * resizeEvent, keeps the list's orientation in step with the window's shape.
 */
#include "app/dialogs/image_list_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/context/editor_actions.h"
#include "app/context/editor_dialogs.h"
#include "app/dialogs/dialog_filters.h"
#include "app/guarded_application.h"
#include "app/i18n/tr.h"
#include "app/widgets/thumb_list_frame.h"
#include "engine/settings_store.h"
#include "model/document/brush_library.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"

namespace tv::app {

// Starts fully opaque; SetOpacity updates it whenever the slider moves, and it outlives each
// dialog instance.
int TImageListDlg::DialogOpacity = 255;

namespace {

constexpr const char* kSection = "TImageListDlg";
constexpr int kButtonSide = 36;
constexpr int kThumbStep = 20;
constexpr int kThumbMax = 200;
constexpr int kThumbMin = 20;  // the list keeps at least 30

// Ctrl+Q, Ctrl+J, Ctrl+K typed in a row shows or hides the list's settings
// buttons; shared by every opening during the run.
QString g_typedKeys;

QToolButton* GlyphButton(QWidget* parent, const char* name, const char* icon, const char* hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(EditorIcon(icon));
  b->setIconSize(QSize(24, 24));
  b->setFixedSize(kButtonSide, kButtonSide);
  b->setToolTip(Tr(hint));
  b->setText(Tr(hint));  // read by the language files; the glyph is what shows
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TImageListDlg::TImageListDlg(EditorDialogs& dialogs, TRasImageManager& manager, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      manager_(manager) {
  setObjectName(QStringLiteral("ImageListDlg"));
  setWindowTitle(QStringLiteral("ImageListDlg"));
  // Wider than tall, so FollowShape first lays the list out as a horizontal strip.
  resize(698, 284);
  // The fallback add folder, kept when there is no settings file or its stored folder is empty.
  LastOpenRoot = QDir::homePath();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(41);
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->setContentsMargins(2, 2, 2, 2);
  buttons->setSpacing(2);
  btnIncThumbSize = GlyphButton(Panel1, "btnIncThumbSize", "zoom-in", "zoomIn");
  btnDecThumbSize = GlyphButton(Panel1, "btnDecThumbSize", "zoom-out", "Zoom Out");
  btnAdd = GlyphButton(Panel1, "btnAdd", "list-add", "Add");
  btnDelete = GlyphButton(Panel1, "btnDelete", "edit-delete", "Delete");
  btnOK = GlyphButton(Panel1, "btnOK", "dialog-ok-apply", "Apply");
  btnCancel = GlyphButton(Panel1, "btnCancel", "application-exit", "Exit");
  for (QToolButton* b : {btnIncThumbSize, btnDecThumbSize, btnAdd, btnDelete})
    buttons->addWidget(b);
  // The stretch pushes Apply and Exit to the right edge, away from the list buttons.
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  outer->addWidget(Panel1);

  TRasListBoxFrame1 = new TRasListBoxFrame(this);
  TRasListBoxFrame1->setObjectName(QStringLiteral("TRasListBoxFrame1"));
  outer->addWidget(TRasListBoxFrame1, 1);

  tkbarAlpha = new QSlider(Qt::Horizontal, this);
  tkbarAlpha->setObjectName(QStringLiteral("tkbarAlpha"));
  // The floor of 50 out of 255 keeps the window at least about 20 percent opaque.
  tkbarAlpha->setRange(50, 255);
  tkbarAlpha->setToolTip(Tr("Opacity"));
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(6, 2, 6, 2);
  bottom->addWidget(tkbarAlpha);
  outer->addLayout(bottom);

  connect(btnIncThumbSize, &QToolButton::clicked, this, [this] { IncThumbSizeClick(); });
  connect(btnDecThumbSize, &QToolButton::clicked, this, [this] { DecThumbSizeClick(); });
  connect(btnAdd, &QToolButton::clicked, this, [this] { AddClick(); });
  connect(btnDelete, &QToolButton::clicked, this, [this] { DeleteClick(); });
  connect(btnOK, &QToolButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QToolButton::clicked, this, &QDialog::reject);
  connect(tkbarAlpha, &QSlider::valueChanged, this, [this](int v) { SetOpacity(v); });

  // Creation: the run's opacity first, then the list as this dialog wants it.
  const int opacity = std::clamp(DialogOpacity, tkbarAlpha->minimum(), tkbarAlpha->maximum());
  // Clamped to the slider's 50..255, so a DialogOpacity of 0 shows as 50.
  tkbarAlpha->setValue(opacity);
  // setValue emits valueChanged only when the value differs from the slider's current one, which
  // is 50 after setRange, so this call is what applies an opacity of exactly 50.
  SetOpacity(opacity);
  TRasListBoxFrame1->SetSettingsVisible(false);
  // Closes with Rejected and Chosen false, so nothing is picked.
  TRasListBoxFrame1->OnClickImageOutside = [this](QObject*) { reject(); };
  // Also closes with Rejected, so callers must test Chosen as well as the exec result.
  TRasListBoxFrame1->OnDblClickThumb = [this](QObject*, TRasImage&, int) {
    Chosen = true;
    reject();
  };
  TRasListBoxFrame1->AllowReorder = true;
  // These 100 x 100 sides stay only when there is no settings file; ReadSettings replaces them
  // otherwise.
  TRasListBoxFrame1->SetThumbWidth(100);
  TRasListBoxFrame1->SetThumbHeight(100);
  ReadSettings(Settings());
}

// Runs on every destruction, whether the dialog was accepted, rejected or never shown.
TImageListDlg::~TImageListDlg() { WriteSettings(Settings()); }

void TImageListDlg::ReadSettings(const SettingsStore& store) {
  // With no settings file DialogOpacity is not reset, so the current opacity carries on to every
  // later opening.
  if (!store.Exists()) return;
  // The stored "gAlpha" is not applied: an opacity chosen with the track
  // bar lives for the next opening of this run only.
  DialogOpacity = 255;
  const QString root = QString::fromStdString(
      store.ReadString(kSection, "FLastOpenRoot", LastOpenRoot.toStdString()));
  if (!root.isEmpty()) LastOpenRoot = root;
  // Stored sides default to 100 and are clamped to 30..4096, so a stored 0 becomes 30 and 10000
  // becomes 4096.
  const auto side = [&](const char* key) {
    return static_cast<int>(std::clamp<int64_t>(store.ReadInteger(kSection, key, 100), 30, 4096));
  };
  TRasListBoxFrame1->SetThumbWidth(side("FthumbW"));
  TRasListBoxFrame1->SetThumbHeight(side("FthumbH"));
}

void TImageListDlg::WriteSettings(SettingsStore& store) const {
  // 255 unless the slider moved during this opening, since ReadSettings reset it.
  store.WriteInteger(kSection, "gAlpha", DialogOpacity);
  store.WriteString(kSection, "FLastOpenRoot", LastOpenRoot.toStdString());
  store.WriteInteger(kSection, "FthumbW", TRasListBoxFrame1->ThumbWidth());
  store.WriteInteger(kSection, "FthumbH", TRasListBoxFrame1->ThumbHeight());
  store.Flush();
}

void TImageListDlg::SetOpacity(int value) {
  // Maps 0..255 onto Qt's 0.0..1.0: 255 gives 1.0, the slider's floor of 50 gives about 0.2.
  setWindowOpacity(value / 255.0);
  DialogOpacity = value;
}

void TImageListDlg::IncThumbSizeClick() {
  TRasListBoxFrame* list = TRasListBoxFrame1;
  // Steps of 20 up to 200: 100 becomes 120, and 190 becomes 200, not 210.
  list->SetThumbWidth(std::min(list->ThumbWidth() + kThumbStep, kThumbMax));
  // The height copies the width the list actually holds, so thumbnails stay square even when the
  // list adjusts the width.
  list->SetThumbHeight(list->ThumbWidth());
}

void TImageListDlg::DecThumbSizeClick() {
  TRasListBoxFrame* list = TRasListBoxFrame1;
  // Steps of 20 down: 100 becomes 80, and 40 asks for 20.
  list->SetThumbWidth(std::max(list->ThumbWidth() - kThumbStep, kThumbMin));
  list->SetThumbHeight(list->ThumbWidth());
}

void TImageListDlg::DeleteClick() {
  TRasListBoxFrame* list = TRasListBoxFrame1;
  const int index = list->ItemIndex();
  const PRasImage item = list->ImageAt(index);
  // Without an item the command ends before any question is asked.
  if (!item) return;
  // No leaves the list unchanged.
  if (!dialogs_.Confirm(windowTitle(), TrFormat("Delete [ %1 ]?", item->Name))) return;
  list->DeleteItem(index);
  // The label names what is selected now.
  if (list->ItemIndex() >= 0) list->SelectItem(list->ItemIndex());
}

void TImageListDlg::AddClick() {
  FileRequest r;
  r.Title = Tr("Open Brush File");
  r.Folder = LastOpenRoot;
  // Brush projects, every readable picture type, then all files; index 1 is preselected so
  // pictures show first.
  r.Filters = {Tr("RIS file (*.ris *.RIS)"), PictureOpenFilters(false).value(0), Tr("All (*)")};
  r.SelectedFilter = r.Filters[1];
  const QStringList files = dialogs_.OpenFileNames(r, true);
  if (files.isEmpty()) return;
  // The folder of the first chosen file is remembered even when loading it fails.
  LastOpenRoot = QFileInfo(files.first()).absolutePath();
  // Read into a list of our own first, so the shown list only ever holds
  // finished, size-limited records; it is freed on every path.
  TRasImageList read;
  ScopedImageListFree freeRead(manager_, read);
  QStringList failed;
  for (const QString& f : files) {
    const std::string path = f.toStdString();
    // A failing file adds the manager's LastError text and the loop goes on, so one bad file does
    // not stop the rest.
    if (!manager_.LoadProjectOrPictureFile(path, read))
      failed << QString::fromStdString(manager_.LastError);
  }
  for (auto& record : read) {
    // Same rule as the brush library: one factor, 300 / the longer side.
    LimitBrushSize(*record, kMaxAddedSide);
    // The shown list gets a copy, leaving the record itself to the scoped free.
    TRasListBoxFrame1->AddImageCopy(record.get());
  }
  // One rerender after all adds rather than one per picture.
  TRasListBoxFrame1->Rerender();
  // Selects the first thumbnail when the list had no selection, such as after adding to an empty
  // list.
  if (TRasListBoxFrame1->ItemIndex() < 0) TRasListBoxFrame1->SelectItem(0);
  // All failures come in one error box, one message per line.
  if (!failed.isEmpty()) dialogs_.ShowError(r.Title, failed.join('\n'));
}

void TImageListDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Cleared on every show, so a double-click from an earlier opening does not count as a pick now.
  Chosen = false;
  GuardHandler([this] {
    FollowShape();
    TRasListBoxFrame1->Rerender();
  });
}

void TImageListDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  GuardHandler([this] { FollowShape(); });
}

// A wide window shows the list as a horizontal strip, a tall one as a
// vertical list.
void TImageListDlg::FollowShape() {
  // Equal sides count as tall and give the vertical list; the default 698 x 284 gives the strip.
  const TAlign want = width() > height() ? TAlign::alTop : TAlign::alLeft;
  // SetAlign runs only on a change, so resizes that keep the shape leave the list alone.
  if (TRasListBoxFrame1->Align() != want) TRasListBoxFrame1->SetAlign(want);
}

void TImageListDlg::keyPressEvent(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const int key = e->key();
  // Ctrl+Q, J and K are consumed here and never reach QDialog, even when they do not complete the
  // sequence.
  if (ctrl && (key == Qt::Key_Q || key == Qt::Key_J || key == Qt::Key_K)) {
    // Qt's codes for letter keys equal their upper-case character, so the buffer reads like "QJK".
    g_typedKeys += QChar(key);
    // A match keeps the buffer, so the next toggle needs another key first.
    if (g_typedKeys.compare(QLatin1String("QJK"), Qt::CaseInsensitive) == 0)
      TRasListBoxFrame1->SetSettingsVisible(!TRasListBoxFrame1->pnlSettings->isVisible());
    e->accept();
    return;
  }
  // Modifier keys alone are part of typing the sequence.
  if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta)
    g_typedKeys.clear();
  QDialog::keyPressEvent(e);  // Escape closes
}

}  // namespace tv::app
