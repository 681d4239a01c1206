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
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

ProgramRun RunInTestFolder(const std::wstring& program, const RunOptions& options) {
  wchar_t tempFolder[MAX_PATH] = {};
  wchar_t journalPath[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tempFolder);
  GetTempFileNameW(tempFolder, L"kns", 0, journalPath);
  SetEnvironmentVariableW(L"KELVO_STAND_IN_JOURNAL", journalPath);
  SetEnvironmentVariableW(L"KELVO_STAND_IN_CLOSE_ON_FRAME", L"1");
  SetEnvironmentVariableW(L"KELVO_STAND_IN_FAIL_VIEW", options.failView ? L"1" : nullptr);

  const std::wstring path = TestFolder() + program;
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
    if (line.rfind("argument ", 0) == 0) run.arguments.push_back(line.substr(9));
  }
  journal.close();
  DeleteFileW(journalPath);
  return run;
}

}  // namespace kelvo::host::testing
