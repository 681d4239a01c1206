#include "running_copy_windows.h"

#include "command_line_windows.h"
#include "engine_project.h"
#include "version_info.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace kelvo::host {
namespace {

void LogError(const char* text) { std::fprintf(stderr, "host: error: %s\n", text); }

}  // namespace

std::wstring ApplicationSupportFolder() {
  // The application's own folder rule, from the names of the version block.
  const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  std::vector<wchar_t> base(size + 1, L'\0');
  if (size > 0) GetEnvironmentVariableW(L"APPDATA", base.data(), size);
  return std::wstring(base.data()) + L"\\" + WidenAscii(KELVO_COMPANY_NAME) + L"\\" + WidenAscii(KELVO_PRODUCT_NAME);
}

RunningCopy::RunningCopy(const std::wstring& supportFolder)
    : name_(WidenAscii(RunningCopyName(ToUtf8(supportFolder.c_str())).c_str())) {}

RunningCopy::~RunningCopy() {
  if (marked_ != nullptr && IsWindow(marked_)) RemovePropW(marked_, name_.c_str());
  if (owned_) ReleaseMutex(mutex_);
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

StartClaim RunningCopy::Claim() {
  // Per session; the name differs per user through the folder's path.
  mutex_ = CreateMutexW(nullptr, FALSE, (L"Local\\" + name_).c_str());
  if (mutex_ == nullptr) {
    LogError("cannot make the running copy's mutex; going on without it");
    return StartClaim::first;
  }
  // The holder may be ending or starting as we look: try both sides until
  // one of them answers.
  const auto deadline = std::chrono::steady_clock::now() + kRunningCopyWait;
  for (;;) {
    const DWORD waited = WaitForSingleObject(mutex_, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      owned_ = true;
      return StartClaim::first;
    }
    if (HWND running = FindMarkedWindow()) {
      BringForward(running);
      return StartClaim::handedOver;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    Sleep(static_cast<DWORD>(kRunningCopyRetry.count()));
  }
  LogError("another copy holds the application's folder and shows no window");
  return StartClaim::noAnswer;
}

void RunningCopy::MarkWindow(HWND window) {
  if (window != nullptr && SetPropW(window, name_.c_str(), window)) marked_ = window;
}

HWND RunningCopy::FindMarkedWindow() const {
  struct Search {
    const wchar_t* name;
    HWND found;
  } search{name_.c_str(), nullptr};
  EnumWindows(
      [](HWND window, LPARAM lparam) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(lparam);
        if (GetPropW(window, wanted->name) == nullptr) return TRUE;
        wanted->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void BringForward(HWND window) {
  if (!IsWindowVisible(window)) return;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace kelvo::host
