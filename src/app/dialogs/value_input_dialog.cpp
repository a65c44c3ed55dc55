#include "app/dialogs/value_input_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>
#include <stdexcept>

#include "app/i18n/tr.h"
#include "app/widgets/ez_edit.h"

namespace tv::app {

std::optional<int> ParseInteger(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return v;
}

namespace {

// Round to nearest, halves to even; nothing when the result is no int.
std::optional<int> RoundToInt(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
  return static_cast<int>(r);
}

}  // namespace

TRasValueInputDlg::TRasValueInputDlg(QWidget* parent) : QDialog(parent) {
  // Captions and boxes on the left, OK and Cancel on the right, as before,
  // but in layouts so that longer translated texts fit.
  lbl1 = new QLabel(this);
  ed1 = new TezEdit(this);
  lbl2 = new QLabel(this);
  ed2 = new TezEdit(this);
  lbl1->setBuddy(ed1);
  lbl2->setBuddy(ed2);
  for (TezEdit* ed : {ed1, ed2})
    ed->setMinimumWidth(ed->fontMetrics().horizontalAdvance(QStringLiteral("-0000000000")) + 12);
  ckbxRemainRatio = new QCheckBox(Tr("Remain Ratio"), this);
  ckbxRemainRatio->setChecked(true);
  auto* form = new QGridLayout;
  form->addWidget(lbl1, 0, 0);
  form->addWidget(ed1, 0, 1);
  form->addWidget(lbl2, 1, 0);
  form->addWidget(ed2, 1, 1);
  form->addWidget(ckbxRemainRatio, 2, 0, 1, 2);
  form->setColumnStretch(1, 1);
  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  auto* ok = buttons->addButton(Tr("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  buttons->addButton(Tr("Cancel"), QDialogButtonBox::RejectRole);
  auto* row = new QHBoxLayout(this);
  row->addLayout(form, 1);
  row->addWidget(buttons, 0, Qt::AlignTop);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(ed1, &QLineEdit::textChanged, this, [this] {
    if (ed1->hasFocus()) ed1Change();
  });
  connect(ed2, &QLineEdit::textChanged, this, [this] {
    if (ed2->hasFocus()) ed2Change();
  });
}

void TRasValueInputDlg::SetCaption1(const QString& text) { lbl1->setText(text); }
void TRasValueInputDlg::SetCaption2(const QString& text) {
  // A one-value question (the rotation angle) has no second row.
  lbl2->setText(text);
  lbl2->setVisible(!text.isEmpty());
  ed2->setVisible(!text.isEmpty());
}
void TRasValueInputDlg::SetValue1(int value) { ed1->setText(QString::number(value)); }
void TRasValueInputDlg::SetValue2(int value) { ed2->setText(QString::number(value)); }

int TRasValueInputDlg::GetValue1() const {
  const auto v = ParseInteger(ed1->text());
  if (!v)
    throw std::invalid_argument("'" + ed1->text().toStdString() + "' is not a valid integer value");
  return *v;
}

int TRasValueInputDlg::GetValue2() const {
  const auto v = ParseInteger(ed2->text());
  if (!v)
    throw std::invalid_argument("'" + ed2->text().toStdString() + "' is not a valid integer value");
  return *v;
}

bool TRasValueInputDlg::Coupled() const {
  return !updating_ && RatioMode && ckbxRemainRatio->isChecked() && Ratio != 0;
}

// A box that does not hold an integer (yet: a lone minus sign while typing)
// leaves the other box alone instead of raising an error on every key.
void TRasValueInputDlg::ed1Change() {
  if (!Coupled()) return;
  const auto v1 = ParseInteger(ed1->text());
  if (!v1) return;
  const auto v2 = RoundToInt(*v1 / Ratio);
  if (!v2) return;
  updating_ = true;
  SetValue2(*v2);
  updating_ = false;
}

void TRasValueInputDlg::ed2Change() {
  if (!Coupled()) return;
  const auto v2 = ParseInteger(ed2->text());
  if (!v2) return;
  const auto v1 = RoundToInt(*v2 * Ratio);
  if (!v1) return;
  updating_ = true;
  SetValue1(*v1);
  updating_ = false;
}

void TRasValueInputDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (RatioMode && Ratio == 0) {
    const auto v1 = ParseInteger(ed1->text());
    const auto v2 = ParseInteger(ed2->text());
    if (v1 && v2 && *v2 != 0) Ratio = static_cast<double>(*v1) / *v2;
  }
}

void TRasValueInputDlg::done(int r) {
  // OK is refused while a box holds no integer, so callers always read values.
  if (r == QDialog::Accepted && (!ParseInteger(ed1->text()) || !ParseInteger(ed2->text()))) {
    QMessageBox::warning(this, windowTitle(), Tr("Please enter whole numbers."));
    return;
  }
  QDialog::done(r);
}

}  // namespace tv::app
