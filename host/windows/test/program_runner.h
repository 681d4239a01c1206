// Runs a program of the test folder as a process of its own, with the
// stand-in engine's journal in a temporary file, and reads that journal.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kelvo::host::testing {

// The host program's file name in the test folder.
inline constexpr wchar_t kHostProgram[] = L"kelvo_norra_camera.exe";

struct RunOptions {
  std::wstring arguments;   // appended to the quoted program path
  DWORD creationFlags = 0;  // for example DETACHED_PROCESS or CREATE_NEW_CONSOLE
  bool failView = false;    // the stand-in cannot make the view
  std::wstring appData;     // the run's APPDATA; a folder of its own when empty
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

// A path no other run uses (nothing is made there).
std::wstring UniqueTemporaryPath();

// The stand-in closes the host's window after the first frame.
ProgramRun RunInTestFolder(const std::wstring& program, const RunOptions& options);

// The host program started with the stand-in, left open until it is
// closed; ended at once when the test leaves it running.
class OpenProgram {
 public:
  explicit OpenProgram(const std::wstring& appData);
  ~OpenProgram();
  OpenProgram(const OpenProgram&) = delete;
  OpenProgram& operator=(const OpenProgram&) = delete;

  bool started() const { return process.hProcess != nullptr; }
  // Its top-level window once it is visible, or null after the deadline.
  HWND WaitForWindow(DWORD timeoutMs = 15000) const;
  // Ends it as a crash would: no step of its own runs.
  void Kill();
  // Waits for its end; the exit code, or 0xFFFFFFFF on a time-out.
  DWORD Wait(DWORD timeoutMs = 15000);

 private:
  PROCESS_INFORMATION process{};
  std::wstring journalPath;
};

}  // namespace kelvo::host::testing
