#include "system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

namespace kelvo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants.
QVariant unwrap(QVariant value) {
  for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>();
       ++depth) {
    value = qvariant_cast<QDBusVariant>(value).variant();
  }
  return value;
}

Brightness brightnessOf(const QVariant& wrapped) {
  const QVariant value = unwrap(wrapped);
  bool ok = false;
  const unsigned number = value.toUInt(&ok);
  return ok ? brightnessOfPortalValue(number) : Brightness::Light;
}

}  // namespace

Brightness brightnessOfPortalValue(unsigned value) { return value == 1 ? Brightness::Dark : Brightness::Light; }

Brightness readSystemBrightness() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return Brightness::Light;
  QDBusInterface portal(kService, kPath, kInterface, bus);
  if (!portal.isValid()) return Brightness::Light;
  portal.setTimeout(500);
  const QDBusMessage reply = portal.call(QStringLiteral("Read"), kGroup, kKey);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return Brightness::Light;
  return brightnessOf(reply.arguments().constFirst());
}

SystemColorScheme& SystemColorScheme::instance() {
  static auto* scheme = new SystemColorScheme;
  return *scheme;
}

SystemColorScheme::SystemColorScheme() : brightness_(readSystemBrightness()) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
  }
}

void SystemColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != kGroup || key != kKey) return;
  const Brightness now = brightnessOf(value.variant());
  if (now == brightness_) return;
  brightness_ = now;
  emit changed();
}

}  // namespace kelvo
