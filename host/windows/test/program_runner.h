// Runs a program of the test folder as a process of its own, with the
// stand-in engine's journal in a temporary file, and reads that journal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kelvo::host::testing {

struct RunOptions {
  std::wstring arguments;   // appended to the quoted program path
  DWORD creationFlags = 0;  // for example DETACHED_PROCESS or CREATE_NEW_CONSOLE
  bool failView = false;    // the stand-in cannot make the view
};

struct ProgramRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::vector<std::string> journal;
  std::vector<std::string> arguments;  // the entry arguments the engine was given
  bool Has(const std::string& line) const;
};

// The folder of this test program (and of the host program, its
// stand-ins and the console probe), with a trailing separator.
std::wstring TestFolder();

// The stand-in closes the host's window after the first frame.
ProgramRun RunInTestFolder(const std::wstring& program, const RunOptions& options);

}  // namespace kelvo::host::testing
