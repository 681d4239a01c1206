/*
 * Asks the desktop's settings portal for single values over the session bus. readDesktopSetting
 * gets a bus from sessionBusIfAny, makes one blocking call and strips the reply with
 * unwrapPortalValue. A failure on the way comes back as an empty optional, which
 * animationsDisabled takes as animations being on.
 */
#include "desktop_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>

#include "debug_log.h"

#include <cstddef>
#include <utility>

#include <sys/un.h>

namespace kelvo {

QVariant unwrapPortalValue(QVariant value) {
  // Stops at the first value that is not a QDBusVariant, so a plain one passes unchanged; the
  // depth limit bounds the loop.
  for (int depth = 0; depth < 3 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth) {
    value = qvariant_cast<QDBusVariant>(value).variant();
  }
  return value;
}

std::optional<QDBusConnection> sessionBusIfAny() {
  if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
    // Without an address or the standard socket, libdbus would fork this
    // process to start a bus of its own, on which no portal runs.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString standard = runtime + QStringLiteral("/bus");
    if (runtime.isEmpty() || !QFileInfo::exists(standard)) return std::nullopt;
    // Counts encoded bytes, not characters, and leaves room for the closing null: with Linux's
    // 108-byte sun_path, 107 bytes fit and 108 do not.
    if (std::size_t(QFile::encodeName(standard).size()) >= sizeof(sockaddr_un::sun_path)) {
      static bool told = false;
      if (!std::exchange(told, true))
        debugLog("desktop settings",
                 QStringLiteral("the session bus at %1 cannot be reached: its path is too long for a socket").arg(standard));
      return std::nullopt;
    }
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  return bus;
}

std::optional<QVariant> readDesktopSetting(const QString& group, const QString& key) {
  const std::optional<QDBusConnection> found = sessionBusIfAny();
  if (!found) return std::nullopt;
  QDBusConnection bus = *found;
  // A plain call with a short time-out (no introspection, which could wait
  // much longer on a portal that does not answer).
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                     QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  call << group << key;
  const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
  // A time-out arrives as an error message, so it ends here too.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return unwrapPortalValue(reply.arguments().constFirst());
}

bool animationsDisabled() {
  // Read once per process: the first call may block for the portal's reply, and later changes of
  // the setting are not seen. Only a real boolean false counts as disabled.
  static const bool disabled = [] {
    const auto value = readDesktopSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
    return value.has_value() && value->typeId() == QMetaType::Bool && !value->toBool();
  }();
  return disabled;
}

}  // namespace kelvo
