/*
 * Answers the editor's dialog requests with Qt's standard dialogs and the program's own dialog
 * classes, each parented to parent_ and run modally. Each method turns its request into a dialog,
 * runs it, and maps Cancel or closing to nullopt, an empty result or a fixed index.
 */
#include "app/dialogs/qt_editor_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/dialogs/ask_layer_dialog.h"
#include "app/dialogs/text_stamp_dialog.h"
#include "app/dialogs/value_input_dialog.h"
#include "app/widgets/bitmap_view.h"

namespace tv::app {

void QtEditorDialogs::ShowMessage(const QString& title, const QString& text) {
  QMessageBox::information(parent_, title, text);
}

void QtEditorDialogs::ShowError(const QString& title, const QString& text) {
  QMessageBox::critical(parent_, title, text);
}

bool QtEditorDialogs::Confirm(const QString& title, const QString& question) {
  // Anything but Yes, closing the box included, returns false.
  return QMessageBox::question(parent_, title, question, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

int QtEditorDialogs::AskThree(const QString& title, const QString& question, const QString& answer0,
                              const QString& answer1, const QString& cancel) {
  QMessageBox box(QMessageBox::Question, title, question, QMessageBox::NoButton, parent_);
  QPushButton* first = box.addButton(answer0, QMessageBox::AcceptRole);
  QPushButton* second = box.addButton(answer1, QMessageBox::DestructiveRole);
  QPushButton* last = box.addButton(cancel, QMessageBox::RejectRole);
  box.setDefaultButton(first);
  // Escape and the window's close button press the cancel button.
  box.setEscapeButton(last);
  box.exec();
  if (box.clickedButton() == first) return 0;
  if (box.clickedButton() == second) return 1;
  // The cancel button, and a box closed without a click, give 2.
  return 2;
}

std::optional<std::pair<int, int>> QtEditorDialogs::InputTwoValues(const TwoValueRequest& r) {
  TRasValueInputDlg dlg(parent_);
  dlg.setWindowTitle(r.Title);
  dlg.SetCaption1(r.Caption1);
  dlg.SetCaption2(r.Caption2);
  dlg.SetValue1(r.Value1);
  dlg.SetValue2(r.Value2);
  dlg.RatioMode = r.RatioMode;
  // The keep-ratio box shows only in ratio mode, yet its checked state is set either way.
  dlg.ckbxRemainRatio->setVisible(r.RatioMode);
  dlg.ckbxRemainRatio->setChecked(r.RatioChecked);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  // The dialog refuses OK until both boxes hold integers.
  return std::make_pair(dlg.GetValue1(), dlg.GetValue2());
}

int QtEditorDialogs::AskChoice(const QString& title, const QString& question, const QString& item0,
                               const QString& item1) {
  // 0 or 1 for the chosen item, -1 on Cancel, as AskLayer returns it.
  return AskLayer(parent_, title, question, item0, item1);
}

std::optional<QString> QtEditorDialogs::AskText(const QString& title, const QString& label,
                                                const QString& initial, bool password) {
  bool ok = false;
  const QString text = QInputDialog::getText(
      parent_, title, label, password ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
  // Cancel gives nullopt, while an accepted empty box gives an empty string, so callers can tell
  // the two apart.
  if (!ok) return std::nullopt;
  return text;
}

std::optional<TColor> QtEditorDialogs::PickColor(const QString& title, TColor initial) {
  const QColor c = QColorDialog::getColor(ToQColor(initial), parent_, title);
  // Cancel returns an invalid colour; the picked colour's alpha is dropped.
  if (!c.isValid()) return std::nullopt;
  return RGBColor(c.red(), c.green(), c.blue());
}

QStringList QtEditorDialogs::OpenFileNames(const FileRequest& r, bool several) {
  QString selected = r.SelectedFilter;
  // Qt separates filters with ";;", as in "Pictures (*.png);;All (*)".
  const QString filter = r.Filters.join(QStringLiteral(";;"));
  // selected is a local copy, so the filter the user switched to is not passed back.
  if (several) return QFileDialog::getOpenFileNames(parent_, r.Title, r.Folder, filter, &selected);
  const QString one = QFileDialog::getOpenFileName(parent_, r.Title, r.Folder, filter, &selected);
  // Cancel returns an empty name, mapped to an empty list so callers only test isEmpty.
  return one.isEmpty() ? QStringList() : QStringList{one};
}

QString QtEditorDialogs::SaveFileName(const FileRequest& r) {
  QFileDialog dlg(parent_, r.Title, r.Folder, r.Filters.join(QStringLiteral(";;")));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  if (!r.SelectedFilter.isEmpty()) dlg.selectNameFilter(r.SelectedFilter);
  // Qt appends the default suffix only when the typed name has none.
  if (!r.DefaultSuffix.isEmpty()) dlg.setDefaultSuffix(r.DefaultSuffix);
  // Cancel, or an accept with nothing selected, returns an empty string.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first();
}

std::optional<TextStampRequest> QtEditorDialogs::InputTextStamp(const TextStampRequest& initial) {
  TTextStampDlg dlg(parent_);
  dlg.SetRequest(initial);
  // On OK the dialog's edited request replaces the initial one.
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.Request();
}

}  // namespace tv::app
