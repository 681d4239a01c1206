/*
 * Converts UTF-16 text to UTF-8 in two passes, one to measure and one to fill, and applies that to
 * each argument Windows splits from the command line.
 */
#include "command_line_windows.h"

#include "win32_window.h"

#include <shellapi.h>

#include <cwchar>

namespace kelvo::host {
namespace {
constexpr size_t kMaxArgumentUnits = 32767;
}

std::string ToUtf8(const wchar_t* text) {
  if (text == nullptr) return {};
  const int length = static_cast<int>(wcsnlen(text, kMaxArgumentUnits));
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
  // Zero covers both empty text, since the call refuses a length of 0, and an unpaired surrogate,
  // which WC_ERR_INVALID_CHARS turns into a failure instead of a replacement character.
  if (size == 0) return {};
  std::string converted(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, converted.data(), size, nullptr,
                          nullptr) == 0) {
    return {};
  }
  return converted;
}

std::vector<std::string> CommandLineArgumentsUtf8() {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) return {};
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(ToUtf8(split[i]));
  // The pointers and their texts are one block, so this single call frees them, after the last
  // argument is copied.
  LocalFree(split);
  return arguments;
}

}  // namespace kelvo::host
