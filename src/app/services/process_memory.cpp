/*
 * Reads the resident set from /proc and, only under glibc, limits and trims the malloc heap; with
 * other C libraries the two heap calls do nothing.
 */
#include "app/services/process_memory.h"

#include <unistd.h>

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tv::app {

uint64_t ResidentSetBytes() {
  // /proc/self/statm: size resident shared ... in pages.
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long size = 0, resident = 0;
  const int n = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  if (n != 2) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  // Pages times page size: 1000 resident pages of 4096 bytes give 4096000 bytes.
  return page > 0 ? resident * static_cast<uint64_t>(page) : 0;
}

void ShareOneHeap() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tv::app
