// A process of its own for the console tests, started by them with or
// without a console:
//   console_probe attach   runs AttachDebugConsole and adds what it found to the journal
//   console_probe launch   runs the host program without a console of its own and
//                          answers its exit code
// The journal is the stand-in engine's file (KELVO_STAND_IN_JOURNAL).
#include "debug_console_windows.h"
#include "win32_window.h"

#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool HasConsole() {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

// A console (a character device) behind the stream's descriptor. Streams
// reopened for writing only cannot answer GetConsoleMode, so ask the type.
bool IsConsole(FILE* stream) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) return false;
  return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))) == FILE_TYPE_CHAR;
}

int Attach() {
  const bool before = HasConsole();
  kelvo::host::AttachDebugConsole();  // the engine's resynchronisation goes to the journal first
  const char* journal = std::getenv("KELVO_STAND_IN_JOURNAL");
  FILE* result = journal ? std::fopen(journal, "ab") : nullptr;
  if (result == nullptr) return 2;
  std::fprintf(result, "console-before %s\nconsole-after %s\nstdout %s\nstderr %s\n", before ? "yes" : "no",
               HasConsole() ? "yes" : "no", IsConsole(stdout) ? "console" : "other",
               IsConsole(stderr) ? "console" : "other");
  std::fclose(result);
  return 0;
}

int Launch() {
  wchar_t folder[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, folder, MAX_PATH);
  std::wstring program(folder);
  program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"kelvo_norra_camera.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &process)) {
    return 3;
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 4;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string mode = argv[1];
  if (mode == "attach") return Attach();
  if (mode == "launch") return Launch();
  return 2;
}
