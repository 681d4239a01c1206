// The cards of the camera settings screen that other packages make. The
// application entry sets them before the first page is built and never
// changes them; an empty hook leaves its card out.
#pragma once

#include <QWidget>

#include <functional>

namespace kelvo {

// Makes a card for the screen `context`; the screen takes the widget.
using SettingsCardBuilder = std::function<QWidget*(QWidget* context)>;

// The permissions card ("camera.settings.permissions").
inline SettingsCardBuilder permissionsCardBuilder;
// The transcriber settings card ("camera.settings.transcriber").
inline SettingsCardBuilder transcriberCardBuilder;

}  // namespace kelvo
