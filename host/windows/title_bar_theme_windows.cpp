/*
 * Reads the user's apps theme from the registry and hands it to DWM as the dark title bar
 * attribute; a missing value or one of another type leaves the window as it is.
 */
#include "title_bar_theme_windows.h"

#include <dwmapi.h>

namespace kelvo::host {
namespace {

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;

}  // namespace

void ApplyTitleBarTheme(HWND window) {
  DWORD light = 0;
  DWORD size = sizeof(light);
  const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD,
                                      nullptr, &light, &size);
  if (status != ERROR_SUCCESS) return;
  // The meaning is reversed: 0 gives TRUE, any other number FALSE.
  const BOOL dark = light == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

}  // namespace kelvo::host
