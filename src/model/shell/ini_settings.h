// The settings file: an INI file with case-insensitive sections and keys, so
// files stay compatible with those written by other INI writers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/settings_store.h"

namespace tv {

// A settings file is a few kilobytes; one larger than this is not read
// (it would be held in memory whole) and never rewritten.
inline constexpr uint64_t kMaxSettingsFileSize = 4u << 20;

class IniSettings final : public SettingsStore {
 public:
  // Reads the file when it exists; Flush writes it back atomically. A file
  // over kMaxSettingsFileSize is left alone: the settings keep their
  // defaults, Flush writes nothing and LoadError() says why.
  explicit IniSettings(std::string path);
  ~IniSettings() override;

  const std::string& Path() const { return path_; }
  bool Exists() const override;
  bool HasKey(const std::string& section, const std::string& key) const override;
  int64_t ReadInteger(const std::string& section, const std::string& key,
                      int64_t fallback) const override;
  void WriteInteger(const std::string& section, const std::string& key, int64_t value) override;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const override;
  void WriteString(const std::string& section, const std::string& key,
                   const std::string& value) override;
  double ReadFloat(const std::string& section, const std::string& key,
                   double fallback) const override;
  void WriteFloat(const std::string& section, const std::string& key, double value) override;
  bool ReadBool(const std::string& section, const std::string& key, bool fallback) const override;
  void WriteBool(const std::string& section, const std::string& key, bool value) override;
  bool Flush() override;
  // Drops a key (secrets that must never stay in the file).
  void DeleteKey(const std::string& section, const std::string& key);
  // Why the file was not read ("" when it was, or does not exist).
  const std::string& LoadError() const { return loadError_; }
  // Why the last Flush failed ("" after a successful one).
  const std::string& SaveError() const { return saveError_; }

 private:
  struct Impl;
  std::string path_;
  std::unique_ptr<Impl> impl_;
  bool dirty_ = false;
  bool refused_ = false;
  std::string loadError_;
  std::string saveError_;
};

}  // namespace tv
