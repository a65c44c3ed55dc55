/*
 * Holds the process-wide settings store. Settings always returns a store: the file-less
 * NullSettings until SetSettings installs another, and again whenever nullptr is passed.
 */
#include "engine/settings_store.h"

namespace tv {

namespace {

// Stands in until the program installs the settings file: nothing exists,
// writes are dropped.
class NullSettings final : public SettingsStore {
 public:
  // With Exists false, Service never calls LoadSettings. Every read returns its fallback, writes
  // are dropped, and Flush reports success.
  bool Exists() const override { return false; }
  bool HasKey(const std::string&, const std::string&) const override { return false; }
  int64_t ReadInteger(const std::string&, const std::string&, int64_t f) const override {
    return f;
  }
  void WriteInteger(const std::string&, const std::string&, int64_t) override {}
  std::string ReadString(const std::string&, const std::string&,
                         const std::string& f) const override {
    return f;
  }
  void WriteString(const std::string&, const std::string&, const std::string&) override {}
  double ReadFloat(const std::string&, const std::string&, double f) const override { return f; }
  void WriteFloat(const std::string&, const std::string&, double) override {}
  bool ReadBool(const std::string&, const std::string&, bool f) const override { return f; }
  void WriteBool(const std::string&, const std::string&, bool) override {}
  bool Flush() override { return true; }
};

NullSettings g_null;
// The pointer does not own the store, so an installed store must stay alive until it is replaced.
SettingsStore* g_store = &g_null;

}  // namespace

SettingsStore& Settings() { return *g_store; }

void SetSettings(SettingsStore* store) { g_store = store ? store : &g_null; }

}  // namespace tv
