// A desktop settings portal for tests: answers the colour scheme it was
// started with ("dark" or "light" as its argument) and, for each line
// "dark" or "light" on its standard input, changes it and announces the
// change as the desktop does.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kInterface[] = "org.freedesktop.portal.Settings";

uint schemeFor(const QByteArray& word) { return word.trimmed() == "dark" ? 1u : 2u; }

class Settings final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  Settings(QObject* parent, uint scheme) : QDBusAbstractAdaptor(parent), scheme_(scheme) {}
  void setScheme(uint scheme) {
    scheme_ = scheme;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(scheme_));
    QDBusConnection::sessionBus().send(signal);
  }

 public slots:
  // The older form of the call nests the value in a second variant.
  QDBusVariant Read(const QString& group, const QString& key) {
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
      return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme_)));
    }
    return QDBusVariant(QVariant(QString()));
  }

 private:
  uint scheme_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  auto* root = new QObject(&application);
  auto* settings = new Settings(root, schemeFor(argc > 1 ? QByteArray(argv[1]) : QByteArray("light")));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(kPath, root) || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fprintf(stderr, "fake portal: cannot register on the session bus\n");
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char line[64] = {};
    const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
    if (n <= 0) {
      QCoreApplication::quit();
      return;
    }
    settings->setScheme(schemeFor(QByteArray(line, int(n))));
  });
  return QCoreApplication::exec();
}

#include "fake_settings_portal.moc"
