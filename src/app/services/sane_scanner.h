// Scanner access through SANE. The library is loaded at run time, so the
// program runs (and says so) where no SANE library is installed. A session
// lists the devices; a device exposes its main options (mode, resolution,
// scan area) and scans one picture into a 24-bit bitmap. Everything a
// backend reports is checked before use: a device is outside input.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "model/io/file_result.h"

namespace tv::app {

struct SaneDeviceInfo {
  std::string Name;  // what sane_open takes
  std::string Vendor;
  std::string Model;
  std::string Type;
};

enum class SaneValueKind { Bool, Int, Fixed, String, Other };

// One option as the device describes it; numbers of a Fixed option are
// given as doubles.
struct SaneOption {
  int Index = -1;
  std::string Name;
  std::string Title;
  SaneValueKind Kind = SaneValueKind::Other;
  int Unit = 0;  // SANE_Unit (3 = mm, 4 = dpi)
  bool Active = false;
  bool Settable = false;
  std::vector<std::string> Choices;  // a string list
  std::vector<double> Values;        // a word list
  bool HasRange = false;
  double Min = 0, Max = 0, Quant = 0;
};

class SaneDevice;

class SaneSession {
 public:
  SaneSession();
  ~SaneSession();
  SaneSession(const SaneSession&) = delete;
  SaneSession& operator=(const SaneSession&) = delete;

  // Loads the library and initialises it; false with a message when there
  // is no SANE on this machine.
  bool Open(std::string& error);
  bool IsOpen() const { return initialised_; }
  // The devices the library reports (local and network).
  std::vector<SaneDeviceInfo> Devices(std::string& error);
  std::unique_ptr<SaneDevice> OpenDevice(const std::string& name, std::string& error);

  struct Api;
  const Api* Functions() const { return api_.get(); }

 private:
  std::unique_ptr<Api> api_;
  void* library_ = nullptr;
  bool initialised_ = false;
};

class SaneDevice {
 public:
  SaneDevice(const SaneSession::Api* api, void* handle, std::string name);
  ~SaneDevice();
  SaneDevice(const SaneDevice&) = delete;
  SaneDevice& operator=(const SaneDevice&) = delete;

  const std::string& Name() const { return name_; }
  // Every option the device describes, read afresh (options change one another).
  std::vector<SaneOption> Options() const;
  bool FindOption(const std::string& name, SaneOption& out) const;
  double NumberValue(const SaneOption& o) const;
  std::string StringValue(const SaneOption& o) const;
  // Sets a number (Int, Fixed, Bool) or a string option; the device may round.
  bool SetNumber(const std::string& name, double value, std::string& error);
  bool SetString(const std::string& name, const std::string& value, std::string& error);

  // Scans one picture (all its frames) into a 24-bit bitmap. Grey and
  // line-art pictures become grey BGR; 16-bit samples keep their high byte.
  // progress(0..100) may return false to cancel.
  FileResult Scan(Bitmap& out, const std::function<bool(int)>& progress = {});

 private:
  const SaneSession::Api* api_;
  void* handle_;
  std::string name_;
};

}  // namespace tv::app
