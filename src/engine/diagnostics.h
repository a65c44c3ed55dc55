// Programmer-facing messages (a routine refused a bitmap in the wrong pixel
// format). They are shown only while a debugger is attached, through a
// handler the application installs; otherwise they are dropped.
#pragma once
#include <functional>
#include <string>

namespace tv {

// TracerPid in /proc/self/status, or TOLLVANE_DEBUG=1.
bool DebuggerAttached();
void SetDiagnosticHandler(std::function<void(const std::string&)> handler);
void ReportDiagnostic(const std::string& message);

}  // namespace tv
