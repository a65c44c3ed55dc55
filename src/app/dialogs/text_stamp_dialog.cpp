/*
 * Builds the Text tool's dialog, a form of text, font and pixel size above OK and Cancel. It
 * carries a TextStampRequest in and out: SetRequest fills the three controls, and Request reads
 * them back in the same field order.
 */
#include "app/dialogs/text_stamp_dialog.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/i18n/tr.h"

namespace tv::app {

TTextStampDlg::TTextStampDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TextStampDlg"));
  setWindowTitle(Tr("Text"));
  auto* form = new QFormLayout(this);
  edText = new QLineEdit(this);
  edText->setObjectName(QStringLiteral("edText"));
  edText->setMinimumWidth(260);
  cbFont = new QFontComboBox(this);
  seSize = new QSpinBox(this);
  // The spin box clamps sizes outside 4..2000, so SetRequest with a size of 1 shows 4.
  seSize->setRange(4, 2000);
  seSize->setSuffix(Tr(" px"));
  form->addRow(Tr("Text"), edText);
  form->addRow(Tr("Font"), cbFont);
  form->addRow(Tr("Size"), seSize);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Nothing to paint without words.
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  connect(edText, &QLineEdit::textChanged, ok,
          [ok](const QString& t) { ok->setEnabled(!t.isEmpty()); });
  // OK starts disabled; SetRequest with non-empty text enables it through textChanged.
  ok->setEnabled(false);
}

void TTextStampDlg::SetRequest(const TextStampRequest& r) {
  edText->setText(r.Text);
  // An empty family keeps whatever font the combo already shows.
  if (!r.Family.isEmpty()) cbFont->setCurrentFont(QFont(r.Family));
  seSize->setValue(r.PixelSize);
}

TextStampRequest TTextStampDlg::Request() const {
  return {edText->text(), cbFont->currentFont().family(), seSize->value()};
}

}  // namespace tv::app
