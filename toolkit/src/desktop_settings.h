// The desktop's settings as the freedesktop settings portal tells them over
// D-Bus (org.freedesktop.portal.Settings): the light or dark preference
// ("org.freedesktop.appearance" "color-scheme": 1 is dark) and whether
// animations are off ("org.gnome.desktop.interface" "enable-animations").
// No session bus, no portal or no such key means the default: light, with
// animations.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <optional>

namespace kelvo {

// One value of the portal, unwrapped from its variants; none when it cannot
// be read (at most half a second's wait).
std::optional<QVariant> readDesktopSetting(const QString& group, const QString& key);

// Whether the desktop asks for no animations.
bool animationsDisabled();

// The session bus, when the session has one to ask (its address is given or
// the standard socket is there); never starts a bus of its own.
std::optional<QDBusConnection> sessionBusIfAny();

// The portal's wrapped value (one or two variants deep) as a plain value.
QVariant unwrapPortalValue(QVariant value);

}  // namespace kelvo
