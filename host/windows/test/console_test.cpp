// The console: the entry attaches to its parent's console, and
// AttachDebugConsole opens one of the program's own when there is none.
#include "program_runner.h"

#include <gtest/gtest.h>

namespace kelvo::host::testing {
namespace {

bool RunningUnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(AttachDebugConsole, OpensAConsoleAndPointsBothStreamsAtIt) {
  const ProgramRun run = RunInTestFolder(L"console_probe.exe", {L"attach", DETACHED_PROCESS});
  EXPECT_EQ(run.exitCode, 0u);
  // Wine's C runtime refuses to reopen a stream that never had a
  // descriptor (a process started without a console), and the fallback
  // duplicates that same missing descriptor: the console opens and the
  // engine is told, but the streams stay unconnected, as the failure
  // handling of the reopening allows. Windows' runtime reopens them.
  const char* streams = RunningUnderWine() ? "other" : "console";
  EXPECT_EQ(run.journal, (std::vector<std::string>{"resync-output", "console-before no", "console-after yes",
                                                   std::string("stdout ") + streams,
                                                   std::string("stderr ") + streams}));
}

TEST(AttachDebugConsole, DoesNothingMoreWhenNoConsoleCanBeOpened) {
  // A process that already has a console cannot allocate another.
  const ProgramRun run = RunInTestFolder(L"console_probe.exe", {L"attach", CREATE_NEW_CONSOLE});
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.journal, (std::vector<std::string>{"console-before yes", "console-after yes", "stdout console",
                                                   "stderr console"}));
}

TEST(Program, StartedFromAConsoleItUsesThatConsole) {
  const ProgramRun run = RunInTestFolder(L"console_probe.exe", {L"launch", CREATE_NEW_CONSOLE});
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.Has("console yes"));
}

TEST(Program, StartedWithoutAConsoleAndDebuggerItHasNone) {
  const ProgramRun run = RunInTestFolder(L"console_probe.exe", {L"launch", DETACHED_PROCESS});
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(run.Has("console no"));
}

}  // namespace
}  // namespace kelvo::host::testing
