// What a desktop user tries first: the standard keys beside the program's
// own, Ctrl+Q quitting while the debug sequence moved to Ctrl+Shift+Q, menu
// mnemonics in every language, one letter per tool with the current paint
// mode shown on the tools bar, the wheel zooming round the pointer, the
// right panel's splitter, and the layers panel's rename and right-click menu.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <map>

#include "app/context/editor_actions.h"
#include "app/context/standard_keys.h"
#include "app/dialogs/value_input_dialog.h"
#include "app/frame/frame_edit.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/language_translater.h"
#include "app/i18n/mnemonics.h"
#include "app/i18n/tr.h"
#include "app/main_form.h"
#include "app/startup.h"
#include "app/tools/tool.h"
#include "app/tools/tool_controller.h"
#include "app/widgets/paintbox_render.h"
#include "app/widgets/thumb_list_frame.h"
#include "app_test_support.h"
#include "engine/settings_store.h"
#include "engine/view_control.h"
#include "model/document/ras_image_manager.h"
#include "model/shell/app_info.h"
#include "model/shell/ini_settings.h"

using namespace tv;
using namespace tv::app;

namespace {

// Every menu reachable from the window: the bar's, their submenus, and the
// pop-ups of the frame (tool buttons, the layers panel's right-click).
QList<QMenu*> AllMenus(QWidget* window) { return window->findChildren<QMenu*>(); }

std::string ShippedLanguage(const char* name) {
  return std::string(TOLLVANE_SOURCE_DIR) + "/data/Languages/" + name;
}

}  // namespace

class DesktopKeysTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string sample_;
  std::unique_ptr<TMainForm> form_;
  TRasFrame* f_ = nullptr;
  testing::ScriptedDialogs dialogs_;
  QList<QUrl> opened_;
  std::unique_ptr<IniSettings> settings_;

  void MakeForm() {
    if (form_) form_->ConfirmClose = false;
    form_.reset();
    dialogs_ = {};
    form_ = std::make_unique<TMainForm>(testing::TestFrameServices());
    form_->ConfirmClose = false;
    f_ = form_->RasFrame();
    FrameStartup s;
    s.SamplePath = sample_;
    StartFrame(*f_, s);
    f_->SetDialogs(&dialogs_);
    form_->resize(1000, 760);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    f_->MainBox()->setFocus();
  }

  QAction* Act(const char* id) const { return f_->Actions().Get(id); }

  // Runs `fn` with the action's command replaced by a counter: the key's
  // mapping is checked without the command's dialogs.
  int Triggers(const char* id, const std::function<void()>& fn) {
    QAction* a = Act(id);
    if (!a) return -1;
    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    QSignalSpy spy(a, &QAction::triggered);
    fn();
    return static_cast<int>(spy.count());
  }

 private slots:
  void initTestCase() {
    sample_ = testing::WriteSampleProject(dir_);
    QVERIFY(!sample_.empty());
    settings_ = std::make_unique<IniSettings>(dir_.filePath("keys.ini").toStdString());
    SetSettings(settings_.get());
  }
  void init() {
    SetTrLookup({});  // the texts of a language an earlier case chose go too
    MakeForm();
  }
  void cleanup() {
    if (form_) form_->ConfirmClose = false;
    form_.reset();
    f_ = nullptr;
  }
  void cleanupTestCase() {
    SetSettings(nullptr);
    settings_.reset();
  }

  // Each added key reaches its command from the canvas, beside the
  // command's own first key (which menus keep showing).
  void StandardKeysTriggerTheirCommands_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("id");
    int n = 0;
    const StandardKey* keys = StandardKeys(n);
    for (int i = 0; i < n; ++i)
      QTest::newRow(keys[i].Key) << QString::fromLatin1(keys[i].Key)
                                 << QString::fromLatin1(keys[i].Id);
  }
  void StandardKeysTriggerTheirCommands() {
    QFETCH(QString, key);
    QFETCH(QString, id);
    const QKeySequence seq(key, QKeySequence::PortableText);
    QVERIFY2(Act(qPrintable(id)), qPrintable(id));
    QVERIFY(Act(qPrintable(id))->shortcuts().contains(seq));
    const int count = Triggers(qPrintable(id), [&] {
      QTest::keyClick(f_->MainBox(), static_cast<Qt::Key>(seq[0].key()),
                      seq[0].keyboardModifiers());
    });
    QCOMPARE(count, 1);
  }

  // No two commands share a key: Qt runs neither of an ambiguous pair.
  void NoKeyIsTakenTwice() {
    std::map<QString, QStringList> owners;
    for (QAction* a : form_->findChildren<QAction*>())
      for (const QKeySequence& k : a->shortcuts())
        owners[k.toString(QKeySequence::PortableText)] << a->objectName();
    QStringList clashes;
    for (const auto& [key, ids] : owners)
      if (ids.size() > 1) clashes << key + ": " + ids.join(", ");
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join('\n')));
  }

  // Ctrl+Q closes the window (asking about unsaved changes as closing
  // does); the debug sequence starts with Ctrl+Shift+Q, and Ctrl+Q, J, K
  // no longer reaches it.
  void CtrlQQuitsAndTheDebugSequenceMoved() {
    form_->ConfirmClose = true;
    f_->Doc().SetModified(true);
    dialogs_.Threes.push_back(2);  // "Save changes?": Cancel
    QTest::keyClick(f_->MainBox(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(dialogs_.Questions.size(), 1);
    QVERIFY(form_->isVisible());
    QVERIFY(!f_->DebugMode());
    QTest::keyClick(f_->MainBox(), Qt::Key_J, Qt::ControlModifier);
    QTest::keyClick(f_->MainBox(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(!f_->DebugMode());
    QTest::keyClick(f_->MainBox(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(f_->MainBox(), Qt::Key_J, Qt::ControlModifier);
    QTest::keyClick(f_->MainBox(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(f_->DebugMode());
    dialogs_.Threes.push_back(1);  // Discard
    QTest::keyClick(f_->MainBox(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form_->isVisible());
  }

  // Delete asks as the layer command does; No keeps the layer.
  void DeleteAsksBeforeRemovingTheLayer() {
    const size_t before = f_->Layers().size();
    QVERIFY(before > 0);
    QTest::keyClick(f_->MainBox(), Qt::Key_Delete);
    const QString asked = (dialogs_.Questions + dialogs_.Unexpected).join('\n');
    QVERIFY2(asked.contains("Delete Image"), qPrintable(asked));
    QCOMPARE(f_->Layers().size(), before);
    dialogs_.Unexpected.clear();
  }

  // Every visible item of every menu has a mnemonic, in English, German and
  // Chinese (from the file or given); the bar's titles differ; Alt+F and
  // F10 open the first menu.
  void EveryMenuHasMnemonics_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << "English.Default"
                             << "&File";
    QTest::newRow("German") << "Deutsch.lang"
                            << "&Datei";
    QTest::newRow("Chinese") << "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87.lang"
                             << "\xE6\xAA\x94\xE6\xA1\x88(&F)";
  }
  void EveryMenuHasMnemonics() {
    QFETCH(QString, language);
    QFETCH(QString, file);
    TLanguageTranslater translator;
    translator.FLastLangFile = ShippedLanguage(qPrintable(language));
    translator.TranslateForm(form_.get(), true);
    QCOMPARE(form_->mnuFile->title().trimmed(), file);
    QStringList missing;
    for (QMenu* m : AllMenus(form_.get())) {
      emit m->aboutToShow();  // filled and lettered as it opens
      for (QAction* a : m->actions()) {
        if (a->isSeparator() || !a->isVisible() || a->text().trimmed().isEmpty()) continue;
        if (MnemonicOf(a->text()).isNull()) missing << m->objectName() + "/" + a->text();
      }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    QSet<QChar> titles;
    for (QAction* a : form_->menuBar()->actions()) {
      if (!a->isVisible()) continue;
      const QChar m = MnemonicOf(a->text());
      QVERIFY2(!m.isNull() && !titles.contains(m), qPrintable(a->text()));
      titles.insert(m);
    }
    // Tool buttons show their captions without the '&'.
    for (QToolButton* b : form_->findChildren<QToolButton*>())
      QVERIFY2(!b->text().contains(QRegularExpression("&[^&]")), qPrintable(b->text()));
    QTest::keyClick(form_.get(), Qt::Key_F10);
    QCOMPARE(form_->menuBar()->activeAction(), form_->mnuFile->menuAction());
    form_->mnuFile->hide();
    form_->menuBar()->setActiveAction(nullptr);
  }

  // The walk and the registry keep '&' out of what is shown as plain text:
  // tool tips, status hints and the error message's command name.
  void CaptionsShowWithoutTheirMnemonic_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QChar>("letter");
    QTest::newRow("leading") << "&File"
                             << "File" << QChar('F');
    QTest::newRow("inside") << "E&instellungen"
                            << "Einstellungen" << QChar('I');
    QTest::newRow("appended") << "\xE6\xAA\x94\xE6\xA1\x88(&F)"
                              << "\xE6\xAA\x94\xE6\xA1\x88" << QChar('F');
    QTest::newRow("ampersand") << "Save && Close"
                               << "Save & Close" << QChar();
    QTest::newRow("none") << "Zoom In"
                          << "Zoom In" << QChar();
  }
  void CaptionsShowWithoutTheirMnemonic() {
    QFETCH(QString, caption);
    QFETCH(QString, plain);
    QFETCH(QChar, letter);
    QCOMPARE(PlainCaption(caption), plain);
    QCOMPARE(MnemonicOf(caption), letter);
    QWidget host;
    testing::ScriptedDialogs dialogs;
    auto* actions = new EditorActions(&host, &dialogs);  // the host owns it
    const QByteArray utf8 = caption.toUtf8();
    QAction* a =
        actions->Add({"acBoom", utf8.constData()}, [] { throw std::runtime_error("went wrong"); });
    QCOMPARE(a->statusTip(), plain);
    QVERIFY(!actions->Trigger("acBoom"));
    QCOMPARE(dialogs.Errors.size(), 1);
    QVERIFY2(dialogs.Errors.first().contains(plain + ": went wrong"),
             qPrintable(dialogs.Errors.first()));
  }

  // Corrected English captions keep their keys: a German file still
  // translates them, and the shipped English file says them right.
  void CorrectedCaptionsStillTranslate() {
    auto* reset = f_->findChild<QAbstractButton*>("sbReset");
    QVERIFY(reset);
    QCOMPARE(reset->text(), QString("Reset Settings"));
    QCOMPARE(PlainCaption(Act("acBrightnessPaint")->text()).trimmed(), QString("Brightness Paint"));
    TLanguageTranslater translator;
    translator.ApplyLanguage(form_.get(), QString::fromStdString(ShippedLanguage("Deutsch.lang")));
    QVERIFY(reset->text() != QString("Reset Settings"));
    QVERIFY(!reset->text().isEmpty());
    QVERIFY(!PlainCaption(Act("acBrightnessPaint")->text()).contains("Brightness"));
    QVERIFY(!Act("acRightPanel")->text().contains("Left"));
  }

  // One letter per tool, named in the tool tip; the letter chooses the
  // mode, and a paint mode shows on the tools bar's Paint button.
  void ToolLettersChooseTheMode_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("paint");
    QTest::newRow("move") << "acMove"
                          << "M" << false;
    QTest::newRow("crop") << "acCrop"
                          << "C" << false;
    QTest::newRow("rotate") << "acRotate"
                            << "R" << false;
    QTest::newRow("resize") << "acResize"
                            << "S" << false;
    QTest::newRow("spray") << "acSprayPaint"
                           << "B" << true;
    QTest::newRow("eraser") << "acEraser"
                            << "E" << true;
    QTest::newRow("fill") << "acFillPaint"
                          << "F" << true;
    QTest::newRow("text") << "acText"
                          << "T" << true;
  }
  void ToolLettersChooseTheMode() {
    QFETCH(QString, id);
    QFETCH(QString, letter);
    QFETCH(bool, paint);
    QAction* a = Act(qPrintable(id));
    QVERIFY2(a->toolTip().endsWith("(" + letter + ")"), qPrintable(a->toolTip()));
    int mode = -1;
    for (const auto& t : f_->Tools().AllTools())
      if (id == QLatin1String(t->Info().ActionId)) mode = t->Info().Id;
    QVERIFY(mode > 0);
    auto* paintButton = f_->findChild<QToolButton*>("tbPaint");
    QVERIFY(paintButton);
    QVERIFY(!paintButton->isChecked());
    QTest::keyClick(f_->MainBox(), QKeySequence(letter)[0].key());
    QCOMPARE(f_->ToolMode(), mode);
    QVERIFY(a->isChecked());
    QCOMPARE(paintButton->isChecked(), paint);
    if (paint) QCOMPARE(paintButton->icon().cacheKey(), a->icon().cacheKey());
    QTest::keyClick(f_->MainBox(), Qt::Key_Escape);
    QVERIFY(!paintButton->isChecked());
  }

  // Wheel up zooms in (down out) round the point under the pointer; the
  // setting turns the direction round.
  void WheelZoomsRoundThePointer_data() {
    QTest::addColumn<bool>("upZoomsIn");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("zoomIn");
    QTest::newRow("up, default") << true << 120 << true;
    QTest::newRow("down, default") << true << -120 << false;
    QTest::newRow("up, old direction") << false << 120 << false;
    QTest::newRow("down, old direction") << false << -120 << true;
  }
  void WheelZoomsRoundThePointer() {
    QFETCH(bool, upZoomsIn);
    QFETCH(int, delta);
    QFETCH(bool, zoomIn);
    f_->WheelUpZoomsIn = upZoomsIn;
    f_->HomeAll();
    TBasePaintboxRender* box = f_->MainBox();
    const TViewRec& v = f_->MainView();
    // A point off the centre, over the layers.
    TRect bounds;
    f_->Manager().GetImagesBounds(&f_->Layers(), bounds);
    const TPoint target{bounds.Left + (bounds.Right - bounds.Left) / 3,
                        bounds.Top + (bounds.Bottom - bounds.Top) / 3};
    const TPoint at = ViewController().CanvasToView(v, target.X, target.Y);
    const QPoint local(at.X, at.Y);
    QVERIFY(box->rect().contains(local));
    const TPoint before = ViewController().ViewToCanvas(v, at.X, at.Y);
    const double scale = v.Scale;
    QWheelEvent e(QPointF(local), QPointF(box->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &e);
    QVERIFY(zoomIn ? v.Scale < scale * 0.75 : v.Scale > scale * 1.5);
    const TPoint after = ViewController().ViewToCanvas(v, at.X, at.Y);
    QCOMPARE(after.X, before.X);
    QCOMPARE(after.Y, before.Y);
  }

  void WheelDirectionIsASetting() {
    IniSettings s(dir_.filePath("wheel.ini").toStdString());
    f_->WheelUpZoomsIn = false;
    f_->WriteSettings(s);
    QVERIFY(s.Flush());
    QCOMPARE(s.ReadInteger("TRasFrame", "FWheelUpZoomsIn", -1), 0);
    f_->WheelUpZoomsIn = true;
    f_->ReadSettings(s);
    QVERIFY(!f_->WheelUpZoomsIn);
    QVERIFY(s.Flush());
    s.WriteInteger("TRasFrame", "FWheelUpZoomsIn", 1);
    f_->ReadSettings(s);
    QVERIFY(f_->WheelUpZoomsIn);
  }

  // The right panel's width follows a drag of the splitter and comes back
  // from the settings file.
  void PanelWidthIsDraggedAndRemembered() {
    auto* split = f_->findChild<QSplitter*>("spV");
    QVERIFY(split);
    const int start = f_->RightPanelWidth();
    QCOMPARE(start, TRasFrame::kRightPanelWidth);
    QSplitterHandle* handle = split->handle(1);
    const QPoint mid = handle->rect().center();
    const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
      QMouseEvent e(type, QPointF(p), QPointF(handle->mapToGlobal(p)), Qt::LeftButton, buttons,
                    Qt::NoModifier);
      QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, mid, Qt::LeftButton);
    send(QEvent::MouseMove, mid - QPoint(100, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, mid - QPoint(100, 0), Qt::NoButton);
    QCOMPARE(f_->RightPanelWidth(), start + 100);
    IniSettings s(dir_.filePath("panel.ini").toStdString());
    f_->WriteSettings(s);
    QVERIFY(s.Flush());
    QCOMPARE(s.ReadInteger("TRasFrame", "FRightPanelWidth", 0), start + 100);
    MakeForm();
    f_->ReadSettings(s);
    QApplication::processEvents();
    QCOMPARE(f_->RightPanelWidth(), start + 100);
    // A width from a hand-edited file stays usable.
    s.WriteInteger("TRasFrame", "FRightPanelWidth", 5);
    f_->ReadSettings(s);
    QVERIFY(f_->RightPanelWidth() >= 200);
  }

  // A double click on a layer's name renames it; on the picture it does
  // not. Long names are cut to their cell.
  void DoubleClickOnTheNameRenames() {
    TRasListBoxFrame* list = f_->LayersPanel();
    QVERIFY(list && list->Count() >= 2);
    list->Rerender();
    QApplication::processEvents();
    QStringList asked;
    list->AskText = [&](const QString&, const QString&, QString& value) {
      asked << value;
      value = "renamed";
      return true;
    };
    const QRect name = list->NameRect(1);
    QVERIFY(!name.isEmpty());
    const TRect cell = CellPixelRect(list->Layout().View, list->Thumbs()[1]);
    const QPoint picture((cell.Left + cell.Right) / 2, std::max(cell.Top + 1, name.top() - 2));
    QVERIFY(!name.contains(picture));
    QTest::mouseDClick(list->pbRas, Qt::LeftButton, {}, picture);
    QVERIFY(asked.isEmpty());
    QTest::mouseDClick(list->pbRas, Qt::LeftButton, {}, name.center());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(QString::fromStdString(f_->Layers()[1]->Name), QString("renamed"));

    f_->Layers()[1]->Name = std::string(200, 'w');
    const QString shown = list->ShownName(1, list->pbRas->font());
    QVERIFY(shown.size() < 200);
    QVERIFY(QFontMetrics(list->pbRas->font()).horizontalAdvance(shown) <= name.width());
  }

  // The right-click menu offers the layer's own commands, and they act on
  // the layer clicked.
  void RightClickMenuOffersTheLayerCommands() {
    auto* menu = f_->findChild<QMenu*>("pmThumb");
    QVERIFY(menu);
    for (const char* id :
         {"acRenameLayer", "acDuplicateImage", "acTrashImage", "acAddToBrushes", "acMakeBrush"})
      QVERIFY2(menu->actions().contains(Act(id)), id);
    TRasListBoxFrame* list = f_->LayersPanel();
    list->SelectItem(1);
    emit list->pbRas->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(f_->ActiveLayerIndex(), 1);
    menu->hide();
    list->AskText = [](const QString&, const QString&, QString& value) {
      value = "from the menu";
      return true;
    };
    QVERIFY(f_->Actions().Trigger("acRenameLayer"));
    QCOMPARE(QString::fromStdString(f_->Layers()[1]->Name), QString("from the menu"));
    QVERIFY(Act("acTrashImage")->toolTip().contains("Delete"));
    QVERIFY(!Act("acRightPanel")->text().contains("Left"));
  }

  // Under a dark Fusion palette the bundled drawings take the palette's
  // light text colour instead of their dark outline, which would vanish;
  // the layer name reads in the palette's field colours. With
  // TOLLVANE_SCREENSHOT_DIR set, the window (1024 x 700, a dialog open) is
  // saved there. Last: it changes the application's palette.
  void DarkPaletteKeepsIconsVisible() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::ToolTipBase, QColor(30, 30, 30));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(dark);
    MakeForm();
    form_->resize(1024, 700);
    QApplication::processEvents();
    // The brightest pixel of each tool icon is light, as the palette's text.
    for (const char* id :
         {"acMove", "acCrop", "acRotate", "acResize", "acSprayPaint", "acEraser"}) {
      const QImage icon = Act(id)->icon().pixmap(22, 22).toImage();
      int brightest = 0;
      for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
          const QColor c = icon.pixelColor(x, y);
          if (c.alpha() > 128) brightest = std::max(brightest, c.lightness());
        }
      QVERIFY2(brightest > 180, id);
    }
    auto* name = f_->LayersPanel()->stRasName;
    name->ensurePolished();
    const QImage label = name->grab().toImage();
    QVERIFY(label.pixelColor(2, label.height() / 2).lightness() < 100);

    const QString dir = qEnvironmentVariable("TOLLVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      const auto save = [&](const QString& file, QWidget* dialog) {
        QImage shot = form_->grab().toImage();
        if (dialog) {
          dialog->show();
          QApplication::processEvents();
          const QImage d = dialog->grab().toImage();
          QPainter p(&shot);
          p.drawImage((shot.width() - d.width()) / 2, (shot.height() - d.height()) / 2, d);
          p.setPen(QColor(120, 120, 120));
          p.drawRect((shot.width() - d.width()) / 2 - 1, (shot.height() - d.height()) / 2 - 1,
                     d.width() + 1, d.height() + 1);
          dialog->hide();
        }
        QVERIFY(shot.save(dir + "/" + file));
      };
      TRasValueInputDlg dialog(form_.get());
      dialog.setWindowTitle("Settings Size");
      dialog.SetCaption1("Width");
      dialog.SetCaption2("Height");
      dialog.SetValue1(800);
      dialog.SetValue2(600);
      save("dark-palette-1024x700.png", nullptr);
      save("dark-palette-dialog-1024x700.png", &dialog);
      QTest::keyClick(f_->MainBox(), Qt::Key_B);  // spray: the Paint button shows it
      emit f_->LayersPanel()->pbRas->customContextMenuRequested(QPoint(20, 20));
      auto* menu = f_->findChild<QMenu*>("pmThumb");
      QApplication::processEvents();
      QImage shot = form_->grab().toImage();
      {
        const QImage m = menu->grab().toImage();
        QPainter p(&shot);
        const QPoint at = form_->mapFromGlobal(menu->pos());
        p.drawImage(std::min(at.x(), shot.width() - m.width()),
                    std::min(at.y(), shot.height() - m.height()), m);
      }
      menu->hide();
      QVERIFY(shot.save(dir + "/dark-palette-layer-menu-1024x700.png"));
    }
    form_.reset();
    QApplication::setPalette(saved);
  }
};

QTEST_MAIN(DesktopKeysTest)
#include "desktop_keys_test.moc"
