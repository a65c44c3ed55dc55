/*
 * Forwards messages to one global handler, only when a handler is set and a debugger is detected.
 * Detection rereads the environment and the process status on every report.
 */
#include "engine/diagnostics.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tv {

namespace {
std::function<void(const std::string&)> g_handler;
}

bool DebuggerAttached() {
  if (const char* e = std::getenv("TOLLVANE_DEBUG"); e && std::strcmp(e, "1") == 0) return true;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // atoi skips the spaces after the 10-character prefix. A nonzero tracer id means attached.
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

void SetDiagnosticHandler(std::function<void(const std::string&)> handler) {
  g_handler = std::move(handler);
}

void ReportDiagnostic(const std::string& message) {
  if (g_handler && DebuggerAttached()) g_handler(message);
}

}  // namespace tv
