/*
 * A modal question with two radio choices: the wrapped question and the two buttons sit in a
 * framed panel above an OK/Cancel button box, and the window takes the layouts' size. Setup puts
 * in the texts and checks the first choice again, so each question starts from choice 0. AskLayer
 * runs the dialog and returns 0 or 1 for the checked button, or -1 when it is cancelled or closed.
 */
#include "app/dialogs/ask_layer_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/i18n/tr.h"

namespace tv::app {

TAskLayerDlg::TAskLayerDlg(QWidget* parent) : QDialog(parent) {
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::StyledPanel);
  lblAsk = new QLabel(bevel);
  lblAsk->setWordWrap(true);
  // A minimum of about 40 average characters keeps word wrap from squeezing the question into a
  // narrow column.
  lblAsk->setMinimumWidth(lblAsk->fontMetrics().averageCharWidth() * 40);
  rdgpItems = new QGroupBox(bevel);
  auto* grid = new QGridLayout(rdgpItems);
  for (int i = 0; i < 2; ++i) {
    items[i] = new QRadioButton(rdgpItems);
    grid->addWidget(items[i], 0, i);
  }
  items[0]->setChecked(true);
  auto* inner = new QVBoxLayout(bevel);
  inner->addWidget(lblAsk);
  inner->addWidget(rdgpItems);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(Tr("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  buttons->addButton(Tr("Cancel"), QDialogButtonBox::RejectRole);
  auto* col = new QVBoxLayout(this);
  col->addWidget(bevel);
  col->addWidget(buttons);
  // SetFixedSize fixes the dialog at the layouts' size hint and forbids resizing, so longer texts
  // widen or lengthen the window instead of being cut.
  col->setSizeConstraint(QLayout::SetFixedSize);
  // The button box emits accepted and rejected from the roles given to its buttons; Escape also
  // rejects through QDialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TAskLayerDlg::Setup(const QString& caption, const QString& question, const QString& item0,
                         const QString& item1) {
  setWindowTitle(caption);
  lblAsk->setText(question);
  items[0]->setText(item0);
  items[1]->setText(item1);
  items[0]->setChecked(true);
}

int TAskLayerDlg::ItemIndex() const { return items[1]->isChecked() ? 1 : 0; }

void TAskLayerDlg::SetItemIndex(int index) { items[index == 1 ? 1 : 0]->setChecked(true); }

int AskLayer(QWidget* parent, const QString& caption, const QString& question, const QString& item0,
             const QString& item1) {
  TAskLayerDlg dlg(parent);
  dlg.Setup(caption, question, item0, item1);
  return dlg.exec() == QDialog::Accepted ? dlg.ItemIndex() : -1;
}

}  // namespace tv::app
