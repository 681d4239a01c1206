// The dark title bar: follows the desktop's colour-scheme setting (the
// freedesktop appearance setting; light when it cannot be read). On X11 the
// window's dark-variant hint is what window managers draw from.
#pragma once

#include <QWidget>

#include <optional>

namespace kelvo::host {

// The desktop's preference: true for dark, false for light or no preference,
// nothing when it cannot be read.
std::optional<bool> ReadDesktopPrefersDark();

// Sets the window's title bar to dark or light from the desktop's setting.
void ApplyTitleBarTheme(QWidget* window);

// Re-applies the theme to `window` whenever the desktop's setting changes,
// for as long as the window lives.
void WatchColourScheme(QWidget* window);

}  // namespace kelvo::host
