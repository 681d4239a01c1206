// A second start of the host on one user's folder hands over to the
// running copy. These read which window has the foreground, which any
// other test's window can take, so they run with nothing beside them.
#include "program_runner.h"
#include "running_copy_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>
#include <string>

namespace kelvo::host::testing {
namespace {

TEST(Program, ASecondStartBringsTheRunningWindowForwardAndEndsWithZero) {
  const std::wstring appData = UniqueTemporaryPath();
  OpenProgram first(appData);
  ASSERT_TRUE(first.started());
  const HWND window = first.WaitForWindow();
  ASSERT_NE(window, nullptr) << "the first copy showed no window";
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));

  const ProgramRun second = RunInTestFolder(kHostProgram, {.appData = appData});
  EXPECT_EQ(second.exitCode, 0u);
  // It never started an engine of its own: its journal stayed empty.
  EXPECT_TRUE(second.journal.empty()) << second.journal.front();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsIconic(window)) << "the running window was not restored";
  EXPECT_EQ(GetForegroundWindow(), window);

  // Another user's folder is another copy.
  const ProgramRun elsewhere = RunInTestFolder(kHostProgram, {});
  EXPECT_EQ(elsewhere.exitCode, 0u);
  EXPECT_TRUE(elsewhere.Has("frame-callback"));

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(), 0u);
}

TEST(Program, ACopyThatWasKilledDoesNotStopTheNextStart) {
  const std::wstring appData = UniqueTemporaryPath();
  {
    OpenProgram crashed(appData);
    ASSERT_NE(crashed.WaitForWindow(), nullptr) << "the first copy showed no window";
    crashed.Kill();
  }
  OpenProgram next(appData);
  const HWND window = next.WaitForWindow();
  ASSERT_NE(window, nullptr) << "the start after the killed copy showed no window";
  // And it is the running copy now: a further start hands over to it.
  const ProgramRun further = RunInTestFolder(kHostProgram, {.appData = appData});
  EXPECT_EQ(further.exitCode, 0u);
  EXPECT_TRUE(further.journal.empty());
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(next.Wait(), 0u);
}

// A second start given `appData` ends with 0, starts no engine of its own
// and restores `window`, minimised before it.
void ExpectHandOver(HWND window, const std::wstring& appData) {
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  const ProgramRun second = RunInTestFolder(kHostProgram, {.appData = appData});
  EXPECT_EQ(second.exitCode, 0u);
  EXPECT_TRUE(second.journal.empty()) << second.journal.front();
  EXPECT_FALSE(IsIconic(window)) << "the running window was not restored";
}

TEST(Program, ASecondStartFindsTheRunningCopyHoweverItsFolderIsSpelt) {
  const std::wstring appData = UniqueTemporaryPath();
  ASSERT_TRUE(CreateDirectoryW(appData.c_str(), nullptr));
  OpenProgram first(appData);
  const HWND window = first.WaitForWindow();
  ASSERT_NE(window, nullptr) << "the first copy showed no window";

  std::wstring upper = appData;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  std::wstring slashed = appData;
  for (wchar_t& c : slashed)
    if (c == L'\\') c = L'/';
  std::wstring shortName(MAX_PATH, L'\0');
  shortName.resize(GetShortPathNameW(appData.c_str(), shortName.data(), MAX_PATH));
  ASSERT_FALSE(shortName.empty());
  const struct {
    const char* name;
    std::wstring appData;
  } cases[] = {
      {"in capitals", upper},
      {"with a trailing separator", appData + L"\\"},
      {"with forward slashes", slashed},
      {"by its short name", shortName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectHandOver(window, c.appData);
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(), 0u);
}

TEST(Program, WhereNoMutexCanBeMadeASecondStartStillHandsOver) {
  const std::wstring appData = UniqueTemporaryPath();
  // Another kind of object holds the mutex's name: no copy can own it.
  SetEnvironmentVariableW(L"APPDATA", appData.c_str());
  const HANDLE squatter = CreateEventW(nullptr, TRUE, FALSE, RunningCopyMutexName(ApplicationSupportFolder()).c_str());
  ASSERT_NE(squatter, nullptr);
  OpenProgram first(appData);
  const HWND window = first.WaitForWindow();
  ASSERT_NE(window, nullptr) << "the first copy showed no window";
  ExpectHandOver(window, appData);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(), 0u);
  CloseHandle(squatter);
}

}  // namespace
}  // namespace kelvo::host::testing
