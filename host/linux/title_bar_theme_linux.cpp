/*
 * Asks the desktop's settings portal over D-Bus whether dark is preferred and writes the answer to
 * an X11 window as a property. Reading and writing meet in ApplyTitleBarTheme, which runs once per
 * call and again from a watcher object when the portal signals a change. The watcher keeps no copy
 * of the setting, so each run asks the portal afresh. A failed read ends as light.
 */
#include "title_bar_theme_linux.h"

#include "session_bus_linux.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>

namespace kelvo::host {
namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColourScheme[] = "color-scheme";
constexpr int kPortalTimeoutMs = 1000;

// The portal's colour scheme: 0 no preference, 1 prefer dark, 2 prefer light.
std::optional<bool> darkFromSchemeValue(QVariant value) {
  // The value can arrive as a variant inside another, so the loop peels until a plain value is
  // left: a variant holding a variant holding 1 becomes 1, hence true, while 0 and 2 both give
  // false.
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  return scheme == 1;
}

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* connection, const char* name) {
  // The 0 is only_if_exists: the server creates a name it does not know yet, so a missing atom
  // means the request failed.
  return xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
}

// Blocks until the server answers this cookie. The reply is allocated by xcb and has to be
// released with free.
xcb_atom_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  free(reply);
  return atom;
}

void setX11ThemeVariant(QWidget* window, bool dark) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;  // the hint is an X11 one
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The window handle is null until the native window exists, so a call made before then sets
  // nothing.
  if (x11 == nullptr || x11->connection() == nullptr || window->windowHandle() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  // Both asked before either answer is awaited: one round trip to the server.
  const xcb_intern_atom_cookie_t askedVariant = askAtom(connection, "_GTK_THEME_VARIANT");
  const xcb_intern_atom_cookie_t askedUtf8 = askAtom(connection, "UTF8_STRING");
  const xcb_atom_t variant = atomOf(connection, askedVariant);
  const xcb_atom_t utf8 = atomOf(connection, askedUtf8);
  if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
  const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
  // Format 8 counts the length in bytes, 4 for "dark" and 5 for "light", with no terminating zero.
  // Replace mode lets a later call overwrite the earlier value.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), variant,
                      utf8, 8, static_cast<uint32_t>(value.size()), value.constData());
  // xcb queues requests in its own buffer; without the flush the change could sit there unsent.
  xcb_flush(connection);
}

class ColourSchemeWatcher final : public QObject {
  Q_OBJECT
 public:
  // The window is the QObject parent, so it deletes the watcher and the D-Bus connection to the
  // slot ends with it.
  explicit ColourSchemeWatcher(QWidget* window) : QObject(window), window_(window) {
    QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kSettingsInterface,
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(settingChanged(QString, QString, QDBusVariant)));
  }

 public slots:
  // The signal covers other settings too, hence the test on group and key. The value it carries is
  // ignored, as ApplyTitleBarTheme reads the setting again.
  void settingChanged(const QString& group, const QString& key, const QDBusVariant&) {
    if (group == QLatin1String(kAppearance) && key == QLatin1String(kColourScheme) && window_) {
      ApplyTitleBarTheme(window_);
    }
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

std::optional<bool> ReadDesktopPrefersDark() {
  if (!SessionBusAdvertised()) return std::nullopt;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                     QStringLiteral("Read"));
  call << QString::fromLatin1(kAppearance) << QString::fromLatin1(kColourScheme);
  // Holds up the calling thread for at most 1000 ms; a timeout comes back as an error message,
  // which the type test below turns into no answer.
  const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return darkFromSchemeValue(reply.arguments().constFirst());
}

void ApplyTitleBarTheme(QWidget* window) {
  if (window == nullptr) return;
  setX11ThemeVariant(window, ReadDesktopPrefersDark().value_or(false));
}

void WatchColourScheme(QWidget* window) {
  // Applies nothing by itself, so the first theme needs its own ApplyTitleBarTheme call. Each call
  // here adds another watcher.
  if (window != nullptr && SessionBusAdvertised() && QDBusConnection::sessionBus().isConnected())
    new ColourSchemeWatcher(window);
}

}  // namespace kelvo::host

#include "title_bar_theme_linux.moc"
