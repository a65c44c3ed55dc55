/*
 * Provides positional reads and writes over files and memory. TransferSpans drives preadv or
 * pwritev over a list of equal-length spans. It batches up to kMaxIov spans per call and resumes
 * after short transfers and EINTR, so callers see either every byte moved or failure. FileSource
 * reads check their range with Contains before the transfer, while WriteAllAt and WriteSpansAt
 * call TransferSpans directly. ByteSource's own ReadSpansAt issues one ReadAt per span.
 * ReadWholeFile sizes its buffer from fstat and reads it through a FileSource, and MemoryCursor
 * reads a memory block in sequence.
 */
#include "model/io/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "model/io/file_status.h"

namespace tv {

namespace {

// iovec batches: one system call moves up to this many rows.
constexpr size_t kMaxIov = 512;

// Runs a vectored positional transfer to completion, advancing over short
// transfers. Op is preadv or pwritev.
template <class Op>
bool TransferSpans(Op op, int fd, uint64_t offset, uint8_t* const* spans, size_t count, size_t n) {
  // iov is refilled for each call from next and partial, with at most kMaxIov entries.
  iovec iov[kMaxIov];
  size_t next = 0;
  size_t partial = 0;  // bytes of spans[next] already done
  while (next < count) {
    size_t k = 0;
    for (size_t i = next; i < count && k < kMaxIov; ++i, ++k) {
      // Only the first span of a batch can be partly done, so it resumes skip bytes in.
      const size_t skip = i == next ? partial : 0;
      iov[k].iov_base = spans[i] + skip;
      iov[k].iov_len = n - skip;
    }
    const ssize_t done = op(fd, iov, static_cast<int>(k), static_cast<off_t>(offset));
    if (done < 0) {
      // A call interrupted by a signal is retried with the same batch.
      if (errno == EINTR) continue;
      return false;
    }
    // For preadv, zero means end of file. It is returned as failure so that a shorter file cannot
    // loop forever.
    if (done == 0) return false;  // end of file (read) or no progress
    offset += static_cast<uint64_t>(done);
    size_t left = static_cast<size_t>(done);
    // The byte count is walked across spans. For example, with n=100 and 150 bytes done, next
    // advances by one with partial 50, and the next call starts 50 bytes into that span.
    while (left > 0) {
      const size_t rest = n - partial;
      if (left >= rest) {
        left -= rest;
        partial = 0;
        ++next;
      } else {
        partial += left;
        left = 0;
      }
    }
  }
  return true;
}

}  // namespace

bool ByteSource::ReadSpansAt(uint64_t offset, uint8_t* const* dst, size_t count, size_t n) {
  // Spans lie back to back in the source, so span i starts at offset + i*n. The first failing read
  // stops the loop.
  for (size_t i = 0; i < count; ++i, offset += n)
    if (!ReadAt(offset, dst[i], n)) return false;
  return true;
}

bool MemorySource::ReadAt(uint64_t offset, void* dst, size_t n) {
  // Nothing is copied unless Contains accepts the range; a zero-length read leaves dst untouched.
  if (!Contains(offset, n)) return false;
  if (n) std::memcpy(dst, data_ + offset, n);
  return true;
}

bool FileSource::ReadAt(uint64_t offset, void* dst, size_t n) {
  if (!Contains(offset, n)) return false;
  uint8_t* p = static_cast<uint8_t*>(dst);
  return TransferSpans(::preadv, fd_, offset, &p, 1, n);
}

bool FileSource::ReadSpansAt(uint64_t offset, uint8_t* const* dst, size_t count, size_t n) {
  if (count == 0 || n == 0) return true;
  // The product count*n is checked for overflow before it reaches Contains.
  if (count > UINT64_MAX / n || !Contains(offset, static_cast<uint64_t>(count) * n)) return false;
  return TransferSpans(::preadv, fd_, offset, dst, count, n);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data, std::string& error) {
  data.clear();
  const int fd = OpenPlainFile(path, error);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  // An empty file is reported as an error rather than returned as an empty buffer.
  if (st.st_size == 0) {
    error = "the file is empty (0 bytes)";
    ::close(fd);
    return false;
  }
  // resize can throw bad_alloc for a very large size; it is caught so the caller gets an error
  // text.
  try {
    data.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    error = "the file is too large to read";
    ::close(fd);
    return false;
  }
  FileSource src(fd, static_cast<uint64_t>(st.st_size));
  const bool ok = src.ReadAt(0, data.data(), data.size());
  // If errno is set, its text is reported; otherwise the short read is put down to the file
  // changing.
  if (!ok) error = errno ? std::strerror(errno) : "the file changed while it was read";
  ::close(fd);
  return ok;
}

bool WriteAllAt(int fd, uint64_t offset, const void* data, size_t n) {
  if (n == 0) return true;
  // The const_cast only lets TransferSpans be shared; pwritev reads from the buffers and never
  // writes to them.
  uint8_t* p = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
  return TransferSpans(::pwritev, fd, offset, &p, 1, n);
}

bool WriteSpansAt(int fd, uint64_t offset, const uint8_t* const* spans, size_t count, size_t n) {
  if (count == 0 || n == 0) return true;
  return TransferSpans(::pwritev, fd, offset, const_cast<uint8_t* const*>(spans), count, n);
}

size_t MemoryCursor::Read(void* dst, size_t n) {
  const size_t take = static_cast<size_t>(std::min<uint64_t>(n, Left()));
  if (take) std::memcpy(dst, data + pos, take);
  pos += take;
  return take;
}

uint64_t MemoryCursor::Seek(int64_t offset, int whence) {
  // whence picks the base: SEEK_CUR the position, SEEK_END the size, and anything else 0. A
  // negative offset works through unsigned wrap-around, so Seek(-4, SEEK_END) on 10 bytes gives 6.
  const uint64_t base = whence == SEEK_CUR ? pos : whence == SEEK_END ? size : 0;
  pos = base + static_cast<uint64_t>(offset);  // past the end reads nothing
  return pos;
}

}  // namespace tv
