// The host's entry on Linux: the same steps as the Windows entry, with the
// event loop of Qt in place of the Win32 message loop.
#include "command_line_linux.h"
#include "engine_window.h"
#include "first_frame_loop.h"
#include "host_constants.h"
#include "running_copy_linux.h"
#include "session_bus_linux.h"
#include "start_marks.h"
#include "start_up_task.h"
#include "stop_signals_linux.h"
#include "version_info.h"
#include "window_system_linux.h"

#include "kelvo/native/media_backend.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

int main(int argc, char** argv) {
  using namespace kelvo::host;
  MarkStart("main");
  std::vector<std::string> arguments = CommandLineArgumentsUtf8(argc, argv);
  // The environment is set while this is the only thread: the C library
  // may free the old list of variables under another thread's getenv.
  DisableBusStartWithoutABus();
  kelvo::native::chooseMediaBackend();

  // Qt is given the program's name alone: the arguments are the
  // application's, and no option of Qt's own (-platform, -reverse, -style)
  // may change what the program does.
  char programName[] = "kelvo_norra_camera";
  char* qtArguments[] = {argc > 0 && argv[0] != nullptr ? argv[0] : programName, nullptr};
  int qtArgumentCount = 1;
  // Without a window system Qt would abort, and on a display that never
  // answers it would wait for good: the start says why and ends as one
  // whose window cannot be made.
  std::optional<WindowSystemWatch> windowSystem(std::in_place);
  QApplication application(qtArgumentCount, qtArguments);
  windowSystem.reset();
  MarkStart("application");
  // Beside the claim, the window and the engine: the fonts are no files of
  // the application's, and the lock's write waits for the disk.
  const StartUpTask fonts(QStringLiteral("font database"), ReadFontDatabase);
  // Before anything reads or writes the application's files: a copy that
  // already runs for this folder brings its window forward instead.
  RunningCopy runningCopy(ApplicationSupportFolder());
  const StartClaim claim = runningCopy.Claim();
  if (claim == StartClaim::noAnswer) TellNoAnswer();
  if (const std::optional<int> exitCode = ExitInsteadOfRunning(claim)) return *exitCode;
  QApplication::setOrganizationName(QStringLiteral(KELVO_COMPANY_NAME));
  QApplication::setApplicationName(QStringLiteral(KELVO_PRODUCT_NAME));
  QApplication::setApplicationVersion(QStringLiteral(KELVO_VERSION_STRING));
  QApplication::setQuitOnLastWindowClosed(false);  // the window's destruction ends the loop

  EngineProject project = MakeEngineProject(kDataFolder, std::move(arguments));
  auto window = std::make_unique<EngineWindow>(project);
  if (!window->CreateTopLevel(kWindowTitle, {kWindowOriginX, kWindowOriginY}, {kWindowWidth, kWindowHeight})) {
    window.reset();
    return kExitNoWindow;
  }
  MarkStart("window and engine");
  window->SetQuitOnDestroy(true);
  runningCopy.ForwardTo(window->GetHandle());
  // A stop signal takes the window's own close path, shown or not yet.
  CloseOnStopSignals([handle = QPointer<QWidget>(window->GetHandle())] {
    if (handle) handle->close();
  });
  // The first frame's loop, then the application's own.
  if (RunUntilShown(window->GetHandle())) {
    MarkStart("shown");
    QApplication::exec();
  }
  window.reset();
  return kExitNormal;
}
