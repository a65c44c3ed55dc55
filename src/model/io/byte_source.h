// Random-access input for the readers: a file descriptor (positional reads,
// rows straight into their destination) or a block of memory. Every read is
// bounds-checked against Size(); a short read is a failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tv {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly n bytes at offset.
  virtual bool ReadAt(uint64_t offset, void* dst, size_t n) = 0;
  // Reads count consecutive spans of n bytes each, span i into dst[i].
  virtual bool ReadSpansAt(uint64_t offset, uint8_t* const* dst, size_t count, size_t n);
  bool Contains(uint64_t offset, uint64_t n) const {
    return offset <= Size() && n <= Size() - offset;
  }
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override;
  const uint8_t* Data() const { return data_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Does not own the descriptor.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override;
  bool ReadSpansAt(uint64_t offset, uint8_t* const* dst, size_t count, size_t n) override;

 private:
  int fd_;
  uint64_t size_;
};

// A read position in a block of memory, for the read callbacks of the codec
// libraries: reads past the end give fewer bytes, never more.
struct MemoryCursor {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;

  uint64_t Left() const { return pos < size ? size - pos : 0; }
  // Copies up to n bytes from the position on; returns how many.
  size_t Read(void* dst, size_t n);
  // As fseek (SEEK_SET, SEEK_CUR, SEEK_END); returns the new position.
  uint64_t Seek(int64_t offset, int whence);
};

// Reads a whole regular file into memory; false with errno's text in error.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data, std::string& error);

// Writes all bytes at offset (positional), retrying short writes.
bool WriteAllAt(int fd, uint64_t offset, const void* data, size_t n);
// Writes count spans of n bytes each, consecutively from offset.
bool WriteSpansAt(int fd, uint64_t offset, const uint8_t* const* spans, size_t count, size_t n);

}  // namespace tv
