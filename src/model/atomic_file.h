// Saves that never destroy the previous file: write a temporary file in the
// target's folder, flush it, then rename it over the target.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace tv {

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Opens the temporary file; false with errno set when that fails.
  bool Open();
  FILE* Stream() const { return f_; }
  const std::string& TempPath() const { return temp_; }
  // Flushes, syncs and renames over the target; false leaves the target alone.
  bool Commit();
  void Discard();

 private:
  std::string target_;
  std::string temp_;
  FILE* f_ = nullptr;
  bool committed_ = false;
};

bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

}  // namespace tv
