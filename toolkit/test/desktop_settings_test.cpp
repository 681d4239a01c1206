// The desktop's settings through a real session bus of our own, with a
// stand-in settings portal that answers the way the real one does (the
// value two variants deep) and sends SettingChanged.
#include "desktop_settings.h"
#include "system_color_scheme.h"

#include "test_support.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// An adaptor lends its slots to its parent object on the bus, under the interface name in the
// class info. The test exports the plain parent QObject and this class answers for it.
class PortalAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  explicit PortalAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
  // The C++ type decides the type on the bus, so this stays an unsigned integer.
  uint scheme = 1;
  bool animations = false;

 public slots:
  QDBusVariant Read(const QString& group, const QString& key) {
    QVariant inner;
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
      inner = QVariant::fromValue(scheme);
    } else if (group == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations")) {
      inner = QVariant::fromValue(animations);
    }
    // The return type is already one variant, and it holds a second one with the value inside.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(inner)));
  }
};

// A private session bus for this program, started before anything asks for one.
class Bus {
 public:
  // Without forking, the process started here is the daemon itself, so the destructor's kill
  // reaches it. The address is exported once the daemon has printed it; if either wait fails, the
  // address stays empty and ok() answers false.
  Bus() {
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
    if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000)) {
      address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
      qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }
  }
  ~Bus() {
    daemon_.kill();
    daemon_.waitForFinished(2000);
  }
  bool ok() const { return !address_.isEmpty(); }

 private:
  QProcess daemon_;
  QString address_;
};

TEST(DesktopSettings, TheColourSchemeAndAnimationsComeFromThePortalAndChangesAreFollowed) {
  Bus bus;
  ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
  // The stand-in portal on a connection of its own.
  QDBusConnection portalConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
  ASSERT_TRUE(portalConnection.isConnected());
  // The reads block, so the portal answers from a thread of its own.
  QThread portalThread;
  QObject portal;
  // The adaptor is made before the move because children change thread along with their parent,
  // and a child cannot be created for a parent living in another thread.
  new PortalAdaptor(&portal);
  portal.moveToThread(&portalThread);
  portalThread.start();
  ASSERT_TRUE(portalConnection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                              QDBusConnection::ExportAdaptors));
  // The name is claimed after the object is registered, so whoever finds the service finds the
  // object too.
  ASSERT_TRUE(portalConnection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

  const std::optional<QVariant> value =
      readDesktopSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"));
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->toUInt(), 1u);
  EXPECT_EQ(readSystemBrightness(), Brightness::Dark);
  // The portal answers false for enable-animations, which reads as disabled.
  EXPECT_TRUE(animationsDisabled());

  SystemColorScheme& scheme = SystemColorScheme::instance();
  EXPECT_EQ(scheme.brightness(), Brightness::Dark);
  bool changed = false;
  QObject::connect(&scheme, &SystemColorScheme::changed, [&changed] { changed = true; });
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                   QStringLiteral("org.freedesktop.portal.Settings"),
                                                   QStringLiteral("SettingChanged"));
  // Here the value lies one variant deep, not two as in the answer to Read. The portal's own field
  // stays at 1, so the light result below has to come from the value in the signal and not from
  // asking again.
  signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
         << QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(2))));
  ASSERT_TRUE(portalConnection.send(signal));
  ASSERT_TRUE(testing::waitUntil([&changed] { return changed; }));
  EXPECT_EQ(scheme.brightness(), Brightness::Light);
  // Calls are cut off before their thread stops, and the thread must have finished before its
  // QThread object is destroyed.
  portalConnection.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
  portalThread.quit();
  portalThread.wait();
}

// Both 0 and 2 give light; the desktop test above covers 1 and 2 by way of the bus.
TEST(DesktopSettings, PortalValuesMeanDarkOnlyForOne) {
  EXPECT_EQ(brightnessOfPortalValue(0), Brightness::Light);
  EXPECT_EQ(brightnessOfPortalValue(1), Brightness::Dark);
  EXPECT_EQ(brightnessOfPortalValue(2), Brightness::Light);
}

}  // namespace
}  // namespace kelvo

#include "desktop_settings_test.moc"
