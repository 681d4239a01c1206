#include "program_runner.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kelvo::host::testing {

bool ProgramRun::Has(const std::string& line) const {
  for (const std::string& entry : journal) {
    if (entry == line) return true;
  }
  return false;
}

std::wstring TestFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  // The separator stays on the end, so callers append a file name directly.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

namespace {

std::wstring TemporaryFile() {
  wchar_t tempFolder[MAX_PATH] = {};
  wchar_t path[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tempFolder);
  // With 0 as the number, Windows picks an unused name and creates the empty file, which reserves
  // the name until the file is deleted.
  GetTempFileNameW(tempFolder, L"kns", 0, path);
  return path;
}

}  // namespace

std::wstring UniqueTemporaryPath() {
  const std::wstring file = TemporaryFile();
  return file + L".folder";  // the file keeps the name taken
}

ProgramRun RunInTestFolder(const std::wstring& program, const RunOptions& options) {
  const std::wstring journalFile = TemporaryFile();
  const wchar_t* journalPath = journalFile.c_str();
  SetEnvironmentVariableW(L"KELVO_STAND_IN_JOURNAL", journalPath);
  SetEnvironmentVariableW(L"KELVO_STAND_IN_CLOSE_ON_FRAME", L"1");
  // Null removes the variable, so a "1" set for an earlier run does not carry over into this one.
  SetEnvironmentVariableW(L"KELVO_STAND_IN_FAIL_VIEW", options.failView ? L"1" : nullptr);
  // Runs side by side never meet as copies of one another.
  const std::wstring appData = options.appData.empty() ? UniqueTemporaryPath() : options.appData;
  SetEnvironmentVariableW(L"APPDATA", appData.c_str());

  const std::wstring path = TestFolder() + program;
  // The quotes keep a path with blanks together as one argument. The options' arguments go in as
  // they are, so a caller quotes its own. The string is not const because CreateProcessW may write
  // to the buffer.
  std::wstring commandLine = L"\"" + path + L"\"" + (options.arguments.empty() ? L"" : L" " + options.arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ProgramRun run;
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, options.creationFlags, nullptr,
                      TestFolder().c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start the program: " << GetLastError();
    DeleteFileW(journalPath);
    return run;
  }
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << "the program did not end";
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  std::ifstream journal(journalPath, std::ios::binary);
  for (std::string line; std::getline(journal, line);) {
    run.journal.push_back(line);
    // The prefix is 9 characters long, so "argument --camera=front" adds "--camera=front".
    if (line.rfind("argument ", 0) == 0) run.arguments.push_back(line.substr(9));
  }
  // Closed before the deletion, which Windows would refuse while the stream holds the file open.
  journal.close();
  DeleteFileW(journalPath);
  return run;
}

OpenProgram::OpenProgram(const std::wstring& appData) : journalPath(TemporaryFile()) {
  SetEnvironmentVariableW(L"KELVO_STAND_IN_JOURNAL", journalPath.c_str());
  // Cleared so that the program stays open after its first frame, unlike in RunInTestFolder.
  SetEnvironmentVariableW(L"KELVO_STAND_IN_CLOSE_ON_FRAME", nullptr);
  SetEnvironmentVariableW(L"KELVO_STAND_IN_FAIL_VIEW", nullptr);
  SetEnvironmentVariableW(L"APPDATA", appData.c_str());
  const std::wstring path = TestFolder() + kHostProgram;
  std::wstring commandLine = L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, TestFolder().c_str(),
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start the program: " << GetLastError();
    // A null process handle is how the other methods know that nothing was started.
    process = {};
  }
}

OpenProgram::~OpenProgram() {
  if (process.hProcess != nullptr) {
    // A timeout of 0 only asks whether the program still runs. Kill waits for its end, so the
    // journal is no longer in use when it is deleted below.
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) Kill();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  DeleteFileW(journalPath.c_str());
}

HWND OpenProgram::WaitForWindow(DWORD timeoutMs) const {
  struct Search {
    DWORD processId;
    HWND found;
  } search{process.dwProcessId, nullptr};
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (search.found == nullptr && GetTickCount64() < deadline) {
    EnumWindows(
        [](HWND window, LPARAM lparam) -> BOOL {
          auto* wanted = reinterpret_cast<Search*>(lparam);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          // TRUE goes on to the next window. The host's window is hidden until its first frame, so
          // finding a visible one also means that a frame was drawn.
          if (owner != wanted->processId || !IsWindowVisible(window) || GetParent(window) != nullptr) return TRUE;
          wanted->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(50);
  }
  return search.found;
}

void OpenProgram::Kill() {
  if (process.hProcess == nullptr) return;
  TerminateProcess(process.hProcess, 9);
  // TerminateProcess returns before the process is gone; the wait, of at most 15 seconds, lets a
  // caller go on once it has ended.
  WaitForSingleObject(process.hProcess, 15000);
}

DWORD OpenProgram::Wait(DWORD timeoutMs) {
  // 0xFFFFFFFF stands for no exit code: nothing was started, or the program did not end in time
  // and still runs.
  if (process.hProcess == nullptr || WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) return 0xFFFFFFFF;
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  return code;
}

}  // namespace kelvo::host::testing
