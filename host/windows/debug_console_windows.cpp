/*
 * Allocates a console, reopens the C output streams on it and tells the engine last, so that it
 * resynchronises with streams that are already redirected.
 */
#include "debug_console_windows.h"

#include "kelvo_engine.h"
#include "win32_window.h"

#include <io.h>

#include <cstdio>
#include <iostream>

namespace kelvo::host {

void AttachDebugConsole() {
  if (!AllocConsole()) return;
  FILE* reopened = nullptr;
  if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
  if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio(true);
  KelvoDesktopResyncOutputStreams();
}

}  // namespace kelvo::host
