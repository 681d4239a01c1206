// The dark title bar: follows the desktop's colour-scheme setting (the
// freedesktop appearance setting; light when it cannot be read). On X11 the
// window's dark-variant hint is what window managers draw from.
#pragma once

#include <QWidget>

#include <future>
#include <optional>

namespace kelvo::host {

// The desktop's preference: true for dark, false for light or no preference,
// nothing when it cannot be read.
std::optional<bool> ReadDesktopPrefersDark();

// Reads the desktop's preference on a thread of its own: connecting to the
// session bus and asking the portal can take a while, and the window's
// start goes on meanwhile.
std::future<std::optional<bool>> StartReadingDesktopPrefersDark();

// Sets the window's title bar to dark or light from the desktop's setting.
void ApplyTitleBarTheme(QWidget* window);
// The same from a preference already read (light when it was not).
void ApplyTitleBarTheme(QWidget* window, std::optional<bool> prefersDark);

// Re-applies the theme to `window` whenever the desktop's setting changes,
// for as long as the window lives.
void WatchColourScheme(QWidget* window);

}  // namespace kelvo::host
