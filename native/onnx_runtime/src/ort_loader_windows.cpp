/*
 * Opens the runtime through the wide-character system calls, converting names from UTF-8 on the
 * way in and error text back to UTF-8 on the way out. open works out the folder of this module,
 * tries the file there, and otherwise leaves the search to the system's default folders; entry
 * then looks up exports in the handle that open gave.
 */
#include "ort_loader.h"

#include <windows.h>

#include <vector>

namespace kelvo::ort_loader {
namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures and the second fills the buffer. Empty text has left already, as
  // the system call treats a length of 0 as an error.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
  return out;
}

// The system's text for an error code, with the code.
std::string reasonOf(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring();
  // FormatMessageW allocated this buffer itself, so it must go back through LocalFree once the
  // text is copied.
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  const std::string number = "error " + std::to_string(code);
  // With no system text the number stands alone, as in "error 126".
  return text.empty() ? number : narrow(text) + " (" + number + ")";
}

// The folder of the module (DLL or program) this code is linked into.
std::wstring ownFolder() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ownFolder), &module))
    return {};
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A result equal to the buffer size means the path was cut. The buffer then doubles from 260
    // up to 33280, and a path that still does not fit gives an empty folder.
    if (length < path.size()) {
      const std::wstring file(path.data(), length);
      const std::size_t slash = file.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace

const char* libraryName() { return "onnxruntime.dll"; }

void* open(const std::string& name, std::string& error) {
  const std::wstring file = wide(name);
  const std::wstring folder = ownFolder();
  const std::wstring beside = folder.empty() ? std::wstring() : folder + L"\\" + file;
  HMODULE library = nullptr;
  if (!beside.empty() && GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // The library's own dependencies are looked for beside it first.
    library = LoadLibraryExW(beside.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  } else {
    library = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  }
  // Read straight after the failed load, before another system call can replace the code.
  if (library == nullptr) error = reasonOf(GetLastError());
  return reinterpret_cast<void*>(library);
}

Entry entry(void* library, const char* symbol) {
  return reinterpret_cast<Entry>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

}  // namespace kelvo::ort_loader
