// The title bar follows the user's apps theme ("AppsUseLightTheme"); without
// a readable value it keeps the system's default look.
#pragma once

#include "win32_window.h"

namespace kelvo::host {

void ApplyTitleBarTheme(HWND window);

}  // namespace kelvo::host
