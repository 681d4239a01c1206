// The host's entry: attach to a console when there is one, enter a
// single-threaded COM apartment, create the engine window and run the
// message loop until the window is destroyed.
#include "command_line_windows.h"
#include "debug_console_windows.h"
#include "engine_window.h"
#include "host_constants.h"
#include "running_copy_windows.h"

#include <objbase.h>

#include <memory>
#include <optional>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  using namespace kelvo::host;

  // Started from a console, the program writes there; under a debugger
  // without one, it opens its own.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole();

  // Before anything reads or writes the application's files: a copy that
  // already runs for this folder comes forward instead.
  RunningCopy runningCopy(ApplicationSupportFolder());
  if (const std::optional<int> exitCode = ExitInsteadOfRunning(runningCopy.Claim())) return *exitCode;

  // For the services that use COM on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project = MakeEngineProject(WidenAscii(kDataFolder), CommandLineArgumentsUtf8());

  auto window = std::make_unique<EngineWindow>(project);
  if (!window->CreateTopLevel(WidenAscii(kWindowTitle), {kWindowOriginX, kWindowOriginY},
                              {kWindowWidth, kWindowHeight})) {
    window.reset();
    return kExitNoWindow;
  }
  window->SetQuitOnDestroy(true);
  runningCopy.MarkWindow(window->GetHandle());

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  CoUninitialize();
  window.reset();
  return kExitNormal;
}
