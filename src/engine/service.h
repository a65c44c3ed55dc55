// Reference-counted single instances of the service classes. Acquiring again
// returns the same object; the last release writes the class's settings
// section and frees it. T provides LoadSettings(SettingsStore&) and
// SaveSettings(SettingsStore&); the section is read only when the file exists.
#pragma once
#include <cstdint>
#include <stdexcept>

#include "engine/settings_store.h"

namespace tv {

template <class T>
class Service {
 public:
  static T& Acquire() {
    if (!instance_) {
      instance_ = new T();
      refs_ = 0;
      if (Settings().Exists()) instance_->LoadSettings(Settings());
    }
    // The count is one byte wide.
    if (refs_ == 255) throw std::overflow_error("Too many references to a service object");
    ++refs_;
    return *instance_;
  }

  static void Release() {
    if (!instance_ || refs_ == 0) return;
    if (--refs_ == 0) {
      T* dying = instance_;
      instance_ = nullptr;
      dying->SaveSettings(Settings());
      Settings().Flush();
      delete dying;
    }
  }

  static T* Instance() { return instance_; }
  static uint8_t References() { return refs_; }

 private:
  static inline T* instance_ = nullptr;
  static inline uint8_t refs_ = 0;
};

// Holds one reference for a scope.
template <class T>
class ServiceRef {
 public:
  ServiceRef() : obj_(&Service<T>::Acquire()) {}
  ~ServiceRef() { Service<T>::Release(); }
  ServiceRef(const ServiceRef&) = delete;
  ServiceRef& operator=(const ServiceRef&) = delete;
  T* operator->() const { return obj_; }
  T& operator*() const { return *obj_; }

 private:
  T* obj_;
};

}  // namespace tv
