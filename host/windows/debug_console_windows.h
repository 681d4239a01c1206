// A console of the program's own, for a debugger that started it without one.
#pragma once

namespace kelvo::host {

// Opens a console and points standard output and error (the program's and
// the engine's) at it; does nothing when no console can be opened.
void AttachDebugConsole();

}  // namespace kelvo::host
