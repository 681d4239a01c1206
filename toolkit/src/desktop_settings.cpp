#include "desktop_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace kelvo {

QVariant unwrapPortalValue(QVariant value) {
  for (int depth = 0; depth < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth) {
    value = qvariant_cast<QDBusVariant>(value).variant();
  }
  return value;
}

std::optional<QVariant> readDesktopSetting(const QString& group, const QString& key) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  // A plain call with a short time-out (no introspection, which could wait
  // much longer on a portal that does not answer).
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                     QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  call << group << key;
  const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return unwrapPortalValue(reply.arguments().constFirst());
}

bool animationsDisabled() {
  static const bool disabled = [] {
    const auto value = readDesktopSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
    return value.has_value() && value->typeId() == QMetaType::Bool && !value->toBool();
  }();
  return disabled;
}

}  // namespace kelvo
