/*
 * A modal dialog that asks one question and offers two radio choices, placed at fixed pixel
 * positions in a fixed-size window. The constructor builds the widgets, Setup fills in the texts
 * and checks the first choice again, and AskLayer runs it, returning 0 or 1 for the checked button
 * or -1 when cancelled.
 */
#include "app/ask_layer_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/tr.h"

namespace tv::app {

TAskLayerDlg::TAskLayerDlg(QWidget* parent) : QDialog(parent) {
  setFixedSize(313, 180);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::StyledPanel);
  bevel->setGeometry(8, 8, 297, 124);
  lblAsk = new QLabel(bevel);
  lblAsk->setGeometry(10, 8, 277, 40);
  lblAsk->setWordWrap(true);
  rdgpItems = new QGroupBox(bevel);
  rdgpItems->setGeometry(10, 52, 277, 62);
  auto* grid = new QGridLayout(rdgpItems);
  // Both buttons share one group box, so Qt's auto-exclusive radio buttons keep one checked once
  // the first is set.
  for (int i = 0; i < 2; ++i) {
    items[i] = new QRadioButton(rdgpItems);
    grid->addWidget(items[i], 0, i);
  }
  items[0]->setChecked(true);
  auto* ok = new QPushButton(Tr("OK"), this);
  ok->setGeometry(143, 144, 75, 25);
  ok->setDefault(true);
  auto* cancel = new QPushButton(Tr("Cancel"), this);
  cancel->setGeometry(228, 144, 75, 25);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TAskLayerDlg::Setup(const QString& caption, const QString& question, const QString& item0,
                         const QString& item1) {
  setWindowTitle(caption);
  lblAsk->setText(question);
  items[0]->setText(item0);
  items[1]->setText(item1);
  items[0]->setChecked(true);
}

// Any state other than the second button checked counts as 0.
int TAskLayerDlg::ItemIndex() const { return items[1]->isChecked() ? 1 : 0; }

// Any index other than 1 selects the first button, e.g. 5 or -1 both give 0.
void TAskLayerDlg::SetItemIndex(int index) { items[index == 1 ? 1 : 0]->setChecked(true); }

int AskLayer(QWidget* parent, const QString& caption, const QString& question,
             const QString& item0, const QString& item1) {
  TAskLayerDlg dlg(parent);
  dlg.Setup(caption, question, item0, item1);
  return dlg.exec() == QDialog::Accepted ? dlg.ItemIndex() : -1;
}

}  // namespace tv::app
