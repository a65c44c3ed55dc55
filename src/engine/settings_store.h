// The settings file as the service classes see it: one section per class.
// The engine only knows this interface; the model supplies the INI file.
#pragma once
#include <cstdint>
#include <string>

namespace tv {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Whether the settings file exists (sections are read only then).
  virtual bool Exists() const = 0;
  virtual bool HasKey(const std::string& section, const std::string& key) const = 0;
  virtual int64_t ReadInteger(const std::string& section, const std::string& key,
                              int64_t fallback) const = 0;
  virtual void WriteInteger(const std::string& section, const std::string& key, int64_t value) = 0;
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const = 0;
  virtual void WriteString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
  virtual double ReadFloat(const std::string& section, const std::string& key,
                           double fallback) const = 0;
  virtual void WriteFloat(const std::string& section, const std::string& key, double value) = 0;
  virtual bool ReadBool(const std::string& section, const std::string& key,
                        bool fallback) const = 0;
  virtual void WriteBool(const std::string& section, const std::string& key, bool value) = 0;
  // Writes pending changes to the file.
  virtual bool Flush() = 0;
};

// The process's settings store; never null (a store without a file until the
// program installs the real one).
SettingsStore& Settings();
// Installs a store (not owned); nullptr restores the file-less default.
void SetSettings(SettingsStore* store);

}  // namespace tv
