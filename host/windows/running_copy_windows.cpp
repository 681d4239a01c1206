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

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The path the open handle's file has now, without the "\\?\" prefix.
std::wstring FinalPath(HANDLE file) {
  const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  const DWORD size = GetFinalPathNameByHandleW(file, nullptr, 0, flags);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  path.resize(GetFinalPathNameByHandleW(file, path.data(), size, flags));
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// The name of the window's mark; the mutex's is the session's object of
// that name.
std::wstring MarkName(const std::wstring& supportFolder) {
  return WidenAscii(RunningCopyName(ToUtf8(FolderIdentity(supportFolder).c_str())).c_str());
}

// Per session; the name differs per user through the folder's path.
std::wstring MutexName(const std::wstring& markName) { return L"Local\\" + markName; }

}  // namespace

std::wstring FolderIdentity(const std::wstring& folder) {
  const DWORD size = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  full.resize(size == 0 ? 0 : GetFullPathNameW(folder.c_str(), size, full.data(), nullptr));
  if (full.empty()) full = folder;
  // The part that exists, resolved; the names below it that do not exist
  // yet kept as given.
  std::wstring existing = full;
  std::wstring rest;
  std::wstring resolved;
  for (;;) {
    while (existing.size() > 3 && IsSeparator(existing.back())) existing.pop_back();
    const HANDLE handle = CreateFileW(existing.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      resolved = FinalPath(handle);
      CloseHandle(handle);
      if (!resolved.empty()) break;
    }
    const std::size_t cut = existing.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut < 3) {
      resolved = existing;
      break;
    }
    const std::wstring name = existing.substr(cut + 1);
    if (!name.empty()) rest = L"\\" + name + rest;
    existing.resize(cut);
  }
  while (!resolved.empty() && IsSeparator(resolved.back())) resolved.pop_back();
  std::wstring identity = resolved + rest;
  // Names compare without case on Windows file systems.
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, identity.c_str(), int(identity.size()),
                                   nullptr, 0, nullptr, nullptr, 0);
  std::wstring folded(std::size_t(length > 0 ? length : 0), L'\0');
  if (length > 0 && LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, identity.c_str(), int(identity.size()),
                                  folded.data(), length, nullptr, nullptr, 0) == length)
    return folded;
  return identity;
}

std::wstring RunningCopyMutexName(const std::wstring& supportFolder) { return MutexName(MarkName(supportFolder)); }

std::wstring ApplicationSupportFolder() {
  // The application's own folder rule, from the names of the version block.
  const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  std::vector<wchar_t> base(size + 1, L'\0');
  if (size > 0) GetEnvironmentVariableW(L"APPDATA", base.data(), size);
  return std::wstring(base.data()) + L"\\" + WidenAscii(KELVO_COMPANY_NAME) + L"\\" + WidenAscii(KELVO_PRODUCT_NAME);
}

RunningCopy::RunningCopy(const std::wstring& supportFolder)
    : name_(MarkName(supportFolder)) {}

RunningCopy::~RunningCopy() {
  if (marked_ != nullptr && IsWindow(marked_)) RemovePropW(marked_, name_.c_str());
  if (owned_) ReleaseMutex(mutex_);
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

StartClaim RunningCopy::Claim() {
  mutex_ = CreateMutexW(nullptr, FALSE, MutexName(name_).c_str());
  if (mutex_ == nullptr) {
    // Nothing to own (another kind of object took the name): a copy that
    // runs still shows its marked window.
    if (HWND running = FindMarkedWindow()) {
      BringForward(running);
      return StartClaim::handedOver;
    }
    LogError("cannot make the running copy's mutex and no other copy shows a window; going on without it");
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
