// The process's resident set, the working set the status bar reports.
#pragma once
#include <cstdint>

namespace tv::app {

// Bytes resident in memory now; 0 when the system does not tell.
uint64_t ResidentSetBytes();

}  // namespace tv::app
