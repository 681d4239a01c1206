/*
 * Keeps the desktop's light or dark preference, read once when the singleton is first used and
 * then updated from the settings portal's D-Bus signal. Both paths unwrap the value and map it
 * through the same functions, so they agree on what counts as dark.
 */
#include "system_color_scheme.h"

#include "desktop_settings.h"

#include <QDBusConnection>
#include <QDBusVariant>

namespace kelvo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

Brightness brightnessOf(const QVariant& wrapped) {
  const QVariant value = unwrapPortalValue(wrapped);
  bool ok = false;
  const unsigned number = value.toUInt(&ok);
  // A value that does not convert to a number counts as light.
  return ok ? brightnessOfPortalValue(number) : Brightness::Light;
}

}  // namespace

Brightness brightnessOfPortalValue(unsigned value) { return value == 1 ? Brightness::Dark : Brightness::Light; }

Brightness readSystemBrightness() {
  const auto value = readDesktopSetting(kGroup, kKey);
  return value ? brightnessOf(*value) : Brightness::Light;
}

SystemColorScheme& SystemColorScheme::instance() {
  static auto* scheme = new SystemColorScheme;
  return *scheme;
}

SystemColorScheme::SystemColorScheme() : brightness_(readSystemBrightness()) {
  if (std::optional<QDBusConnection> bus = sessionBusIfAny()) {
    // This connect() finds the slot by its signature text, so the SLOT string must change together
    // with settingChanged().
    bus->connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
  }
}

void SystemColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  // The portal sends this signal for other settings too.
  if (group != kGroup || key != kKey) return;
  const Brightness now = brightnessOf(value.variant());
  // Different portal values can mean the same brightness: going from 0 to 2 stays light and emits
  // nothing.
  if (now == brightness_) return;
  brightness_ = now;
  emit changed();
}

}  // namespace kelvo
