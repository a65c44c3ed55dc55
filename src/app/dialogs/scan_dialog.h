// The scanner's source dialog ("Twain Acquire"): the devices SANE reports,
// the chosen device's main options (mode, resolution, scan area where it
// offers them) and a Scan button. The scanned picture is kept for the caller.
#pragma once
#include <QDialog>
#include <memory>

#include "app/services/sane_scanner.h"
#include "engine/bitmap.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace tv::app {

class TScanSourceDlg : public QDialog {
  Q_OBJECT

 public:
  // The session must be open and outlive the dialog.
  TScanSourceDlg(SaneSession& session, const std::vector<SaneDeviceInfo>& devices,
                 QWidget* parent = nullptr);
  ~TScanSourceDlg() override;

  // Opens the device at the index and shows its options.
  bool SelectDevice(int index);
  // Applies the shown options and scans; on success the picture is kept and
  // the dialog accepted.
  bool ScanNow();
  const Bitmap& Picture() const { return picture_; }
  QString LastError() const { return lastError_; }
  SaneDevice* Device() const { return device_.get(); }

  QComboBox* cbDevice;
  QComboBox* cbMode;
  QComboBox* cbResolution;
  QDoubleSpinBox* edLeft;
  QDoubleSpinBox* edTop;
  QDoubleSpinBox* edRight;
  QDoubleSpinBox* edBottom;
  QLabel* lblStatus;
  QPushButton* btnScan;

 private:
  void ShowOptions();
  void Fail(const QString& text);

  SaneSession& session_;
  std::vector<SaneDeviceInfo> devices_;
  std::unique_ptr<SaneDevice> device_;
  Bitmap picture_;
  QString lastError_;
};

// The scanner command: no SANE or no device is said in the message and
// nothing happens; otherwise the source dialog runs and a scanned picture
// ends in out. True when a picture was scanned.
bool AcquireScannedPicture(QWidget* parent, Bitmap& out, QString& message);

}  // namespace tv::app
