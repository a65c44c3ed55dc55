// The process's resident set, the working set the status bar reports, and
// the two ways the editor keeps it close to the layers' own pixels.
#pragma once
#include <cstdint>

namespace tv::app {

// Bytes resident in memory now; 0 when the system does not tell.
uint64_t ResidentSetBytes();

// Called before any thread starts: every thread allocates from one heap.
// A heap per thread (the C library's default) kept the decoding threads'
// freed memory resident beside the main one's: about 3.5 MB with ten
// imported photographs, for no speed the editor could measure.
void ShareOneHeap();

// Hands the heap's freed pages back to the system; called when a load has
// finished, after its decoders' buffers were freed (about 2 MB).
void ReturnFreedMemory();

}  // namespace tv::app
