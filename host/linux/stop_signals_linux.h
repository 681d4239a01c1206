// SIGTERM and SIGINT (a log-out, `kill`, Ctrl+C in a terminal) close the
// program as its window's close does: the signal only wakes the event loop,
// which then runs `close` on the application thread.
#pragma once

#include <functional>

namespace kelvo::host {

// Call once, on the application thread, after the QApplication is made.
void CloseOnStopSignals(std::function<void()> close);

}  // namespace kelvo::host
