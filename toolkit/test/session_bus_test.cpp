// Which session bus the desktop settings ask: the one whose address is
// given, or the one at the standard socket; with neither, none (no bus is
// started just to be asked).
#include "desktop_settings.h"
#include "system_color_scheme.h"

#include "test_support.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The session's bus variables for one test.
class Session {
 public:
  explicit Session(const QString& runtime) : address_(qgetenv("DBUS_SESSION_BUS_ADDRESS")), runtime_(qgetenv("XDG_RUNTIME_DIR")) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  }
  ~Session() {
    if (address_.isNull()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
    qputenv("XDG_RUNTIME_DIR", runtime_);
  }

 private:
  QByteArray address_;
  QByteArray runtime_;
};

TEST(SessionBus, WithoutAnAddressOrTheStandardSocketNoBusIsAsked) {
  testing::ScratchFolder runtime;
  Session session(runtime.path());
  EXPECT_FALSE(sessionBusIfAny().has_value());
  EXPECT_FALSE(readDesktopSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")));
  EXPECT_EQ(readSystemBrightness(), Brightness::Light);
  EXPECT_FALSE(animationsDisabled());
}

TEST(SessionBus, TheStandardSocketServesWithoutAnAddress) {
  // A runtime folder of a short path, as the desktop's is: the socket's
  // path fits a socket's address wherever the machine keeps its temporary
  // files.
  QTemporaryDir runtime(QStringLiteral("/tmp/kelvo-run-XXXXXX"));
  ASSERT_TRUE(runtime.isValid());
  const QString socket = runtime.filePath(QStringLiteral("bus"));
  QProcess daemon;
  daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--print-address"),
                                               QStringLiteral("--address=unix:path=") + socket});
  // Its address, printed once it listens (a starved machine may take long).
  ASSERT_TRUE(daemon.waitForStarted(60000) && daemon.waitForReadyRead(60000)) << "dbus-daemon did not start";
  ASSERT_TRUE(QFileInfo::exists(socket));
  {
    Session session(runtime.path());
    const std::optional<QDBusConnection> bus = sessionBusIfAny();
    ASSERT_TRUE(bus.has_value());
    EXPECT_TRUE(bus->isConnected());
  }
  daemon.kill();
  daemon.waitForFinished(2000);
}

}  // namespace
}  // namespace kelvo
