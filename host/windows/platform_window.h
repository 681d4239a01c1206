// The Windows form of the names the shared host steps use.
#pragma once

#include "win32_window.h"

namespace kelvo::host {

using WindowHandle = HWND;
using MessageId = UINT;
using WParam = WPARAM;
using LParam = LPARAM;
using MessageResult = LRESULT;
using WindowRect = RECT;

inline constexpr MessageId kFontChangeMessage = WM_FONTCHANGE;

using PlatformWindow = Win32Window;

}  // namespace kelvo::host
