/*
 * Runs the scanner's source dialog over an open SANE session. The constructor lists the devices
 * and opens the first one, SelectDevice opens a device, and ShowOptions fills the mode, resolution
 * and area controls from that device's options. ScanNow writes the enabled controls back to the
 * device and scans into picture_. The open device in device_ is shared by all three methods, and a
 * control is disabled when the device lacks the matching active option, which is how ScanNow knows
 * to skip it. AcquireScannedPicture opens the session, fetches the devices, runs the dialog
 * modally and copies the picture out when it is accepted.
 */
#include "app/dialogs/scan_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/i18n/tr.h"

namespace tv::app {

namespace {

// The spin box for one edge of the scan area, in millimetres with one decimal; its range stays at
// QDoubleSpinBox's default until ShowOptions sets it from the device.
QDoubleSpinBox* AreaEdit(QWidget* parent, const char* name) {
  auto* e = new QDoubleSpinBox(parent);
  e->setObjectName(name);
  e->setDecimals(1);
  e->setSuffix(" mm");
  return e;
}

// Resolutions offered for a range: the usual steps inside it, and its ends.
QList<double> ResolutionsFor(const SaneOption& o) {
  QList<double> out;
  // A list of fixed values wins over a range and is offered exactly as the device gives it.
  if (!o.Values.empty()) {
    for (double v : o.Values) out << v;
    return out;
  }
  // With neither a list nor a range nothing is offered, so the resolution combo stays empty.
  if (!o.HasRange) return out;
  out << o.Min;
  // For example, a range of 50..400 gives 50, 75, 100, 150, 200, 300, 400; the steps must lie
  // strictly inside the range, so the ends are never listed twice.
  for (double v : {75.0, 100.0, 150.0, 200.0, 300.0, 600.0, 1200.0})
    if (v > o.Min && v < o.Max) out << v;
  // A range whose Min equals Max yields a single entry.
  if (o.Max > o.Min) out << o.Max;
  return out;
}

}  // namespace

TScanSourceDlg::TScanSourceDlg(SaneSession& session, const std::vector<SaneDeviceInfo>& devices,
                               QWidget* parent)
    : QDialog(parent), session_(session), devices_(devices) {
  setObjectName("ScanSourceDlg");
  setWindowTitle(Tr("Twain Acquire"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  cbDevice = new QComboBox(this);
  cbDevice->setObjectName("cbDevice");
  // Entry i is devices_[i], and SelectDevice relies on that match between combo index and vector
  // index.
  for (const SaneDeviceInfo& d : devices_)
    cbDevice->addItem(QString::fromStdString(d.Vendor + " " + d.Model + " (" + d.Name + ")"));
  cbMode = new QComboBox(this);
  cbMode->setObjectName("cbMode");
  cbResolution = new QComboBox(this);
  cbResolution->setObjectName("cbResolution");
  edLeft = AreaEdit(this, "edLeft");
  edTop = AreaEdit(this, "edTop");
  edRight = AreaEdit(this, "edRight");
  edBottom = AreaEdit(this, "edBottom");
  form->addRow(Tr("Source"), cbDevice);
  form->addRow(Tr("Mode"), cbMode);
  form->addRow(Tr("Resolution (dpi)"), cbResolution);
  auto* area = new QWidget(this);
  auto* areaLayout = new QFormLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  areaLayout->addRow(Tr("Left"), edLeft);
  areaLayout->addRow(Tr("Top"), edTop);
  areaLayout->addRow(Tr("Right"), edRight);
  areaLayout->addRow(Tr("Bottom"), edBottom);
  form->addRow(Tr("Area"), area);
  layout->addLayout(form);
  lblStatus = new QLabel(this);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setWordWrap(true);
  layout->addWidget(lblStatus);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  btnScan = buttons->addButton(Tr("Scan"), QDialogButtonBox::AcceptRole);
  btnScan->setObjectName("btnScan");
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnScan, &QPushButton::clicked, this, [this] { ScanNow(); });
  // Picking another entry opens that device in place of the current one.
  connect(cbDevice, &QComboBox::currentIndexChanged, this, [this](int i) { SelectDevice(i); });
  // With no devices nothing is opened, and ScanNow then reports that no scanner is chosen.
  if (!devices_.empty()) SelectDevice(0);
}

TScanSourceDlg::~TScanSourceDlg() = default;

// The text is kept for LastError and also shown in the status line.
void TScanSourceDlg::Fail(const QString& text) {
  lastError_ = text;
  lblStatus->setText(text);
}

bool TScanSourceDlg::SelectDevice(int index) {
  // An index out of range returns false and keeps the current device open.
  if (index < 0 || static_cast<size_t>(index) >= devices_.size()) return false;
  if (cbDevice->currentIndex() != index) {
    cbDevice->setCurrentIndex(index);  // runs this again through the signal
    // The re-entrant call has already opened the device, so its result is read from device_.
    return device_ != nullptr;
  }
  // The old device is released before the new one opens, so a failed open leaves device_ empty and
  // ScanNow refuses to scan.
  device_.reset();
  std::string error;
  device_ = session_.OpenDevice(devices_[static_cast<size_t>(index)].Name, error);
  if (!device_) {
    Fail(QString::fromStdString(error));
    btnScan->setEnabled(false);
    return false;
  }
  btnScan->setEnabled(true);
  lblStatus->clear();
  ShowOptions();
  return true;
}

void TScanSourceDlg::ShowOptions() {
  // Missing options disable their controls instead of hiding them, because ScanNow reads isEnabled
  // to decide what to apply.
  const auto show = [this](QWidget* w, bool on) { w->setEnabled(on); };
  SaneOption o;
  cbMode->clear();
  const bool hasMode = device_->FindOption("mode", o) && o.Active && !o.Choices.empty();
  if (hasMode) {
    for (const std::string& c : o.Choices) cbMode->addItem(QString::fromStdString(c));
    // setCurrentText selects only an entry that exists, so an unknown current mode leaves the
    // combo's own selection.
    cbMode->setCurrentText(QString::fromStdString(device_->StringValue(o)));
  }
  show(cbMode, hasMode);
  cbResolution->clear();
  const bool hasRes = device_->FindOption("resolution", o) && o.Active;
  if (hasRes) {
    for (double v : ResolutionsFor(o)) cbResolution->addItem(QString::number(v), v);
    const double now = device_->NumberValue(o);
    // findData compares the stored doubles exactly.
    int at = cbResolution->findData(now);
    // With a range, the value must lie inside it and be positive; with a list, it must be one of
    // the offers. For example, with a range of 50..1200, both 0 and 5000 are invalid.
    const bool valid = o.HasRange ? now >= o.Min && now <= o.Max && now > 0 : at >= 0;
    // A valid value that is not one of the usual steps, such as 250 in a range of 50..1200, is
    // added at the end and selected.
    if (at < 0 && valid) {
      cbResolution->addItem(QString::number(now), now);
      at = cbResolution->count() - 1;
    }
    if (!valid) {
      // A value the device cannot mean (some report it unscaled): the offer nearest 150 dpi.
      at = 0;
      // For example, with offers 75, 100, 150 and 300, the entry 150 wins at distance 0; on a tie
      // the earlier offer stays, because the comparison is strict.
      for (int i = 1; i < cbResolution->count(); ++i)
        if (std::abs(cbResolution->itemData(i).toDouble() - 150) <
            std::abs(cbResolution->itemData(at).toDouble() - 150))
          at = i;
    }
    cbResolution->setCurrentIndex(at);
  }
  show(cbResolution, hasRes);
  // These are the corners of the scan area under their SANE option names, top-left then
  // bottom-right.
  const std::pair<const char*, QDoubleSpinBox*> area[] = {
      {"tl-x", edLeft}, {"tl-y", edTop}, {"br-x", edRight}, {"br-y", edBottom}};
  for (auto [name, edit] : area) {
    // Only ranged options are shown, because the spin box needs bounds.
    const bool has = device_->FindOption(name, o) && o.Active && o.HasRange;
    if (has) {
      edit->setRange(o.Min, o.Max);
      edit->setValue(device_->NumberValue(o));
    }
    show(edit, has);
  }
}

bool TScanSourceDlg::ScanNow() {
  if (!device_) {
    Fail(Tr("No scanner is chosen."));
    return false;
  }
  std::string error;
  // Mode first: it decides which other options exist.
  if (cbMode->isEnabled() &&
      !device_->SetString("mode", cbMode->currentText().toStdString(), error)) {
    Fail(QString::fromStdString(error));
    return false;
  }
  // The index check skips an empty resolution combo.
  if (cbResolution->isEnabled() && cbResolution->currentIndex() >= 0 &&
      !device_->SetNumber("resolution", cbResolution->currentData().toDouble(), error)) {
    Fail(QString::fromStdString(error));
    return false;
  }
  // The far corner before the near one, so that the area never turns empty on the way.
  const std::pair<const char*, QDoubleSpinBox*> area[] = {
      {"br-x", edRight}, {"br-y", edBottom}, {"tl-x", edLeft}, {"tl-y", edTop}};
  for (auto [name, edit] : area)
    if (edit->isEnabled() && !device_->SetNumber(name, edit->value(), error)) {
      Fail(QString::fromStdString(error));
      return false;
    }
  lblStatus->setText(Tr("Scanning..."));
  btnScan->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The callback shows the percentage and lets the window repaint while ignoring clicks and keys;
  // it returns true on every call.
  const FileResult r = device_->Scan(picture_, [this](int pct) {
    lblStatus->setText(Tr("Scanning...") + QString(" %1%").arg(pct));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
  });
  // The cursor and the button are restored before the result is checked, so both failure and
  // success leave the dialog usable.
  QApplication::restoreOverrideCursor();
  btnScan->setEnabled(true);
  if (!r) {
    Fail(QString::fromStdString(r.Message()));
    return false;
  }
  lblStatus->setText(QString("%1 x %2").arg(picture_.Width()).arg(picture_.Height()));
  // Accepting closes the dialog with Accepted, which AcquireScannedPicture checks.
  accept();
  return true;
}

bool AcquireScannedPicture(QWidget* parent, Bitmap& out, QString& message) {
  // The session is declared before dlg, so it is destroyed after the dialog, as the dialog
  // requires.
  SaneSession session;
  std::string error;
  if (!session.Open(error)) {
    message = QString::fromStdString(error);
    return false;
  }
  const std::vector<SaneDeviceInfo> devices = session.Devices(error);
  if (devices.empty()) {
    // An empty list with no error text means the search worked but found no device.
    message = error.empty() ? Tr("No scanner was found.") : QString::fromStdString(error);
    return false;
  }
  TScanSourceDlg dlg(session, devices, parent);
  // A cancelled dialog, or an accepted one without pixels, leaves both out and message untouched.
  if (dlg.exec() != QDialog::Accepted || !dlg.Picture().HasPixels()) return false;
  out = dlg.Picture();
  return true;
}

}  // namespace tv::app
