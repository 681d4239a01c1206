/*
 * Runs a bus daemon and the portal as two child processes: the address the daemon prints goes into
 * the portal's environment, and scheme names then reach the portal as lines on its standard input.
 */
#include "desktop_portal.h"

#include <QProcessEnvironment>

namespace kelvo::testing {

DesktopSettings::DesktopSettings(const char* scheme) {
  bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
  if (!bus_.waitForStarted() || !bus_.waitForReadyRead(5000)) return;
  address_ = QString::fromUtf8(bus_.readLine().trimmed());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DBUS_SESSION_BUS_ADDRESS", address_);
  portal_.setProcessEnvironment(env);
  portal_.start(QStringLiteral(KELVO_FAKE_PORTAL), {QString::fromLatin1(scheme)});
  // Clearing the address makes a portal that did not report ready look the same to callers as a
  // bus that never started.
  if (!portal_.waitForReadyRead(5000) || !portal_.readLine().startsWith("ready")) address_.clear();
}

DesktopSettings::~DesktopSettings() {
  // The portal is ended first, while its bus still runs; each process gets two seconds before it
  // is killed.
  portal_.closeWriteChannel();
  if (!portal_.waitForFinished(2000)) portal_.kill();
  bus_.terminate();
  if (!bus_.waitForFinished(2000)) bus_.kill();
}

void DesktopSettings::switchTo(const char* scheme) {
  portal_.write(QByteArray(scheme) + '\n');
  portal_.waitForBytesWritten();
}

}  // namespace kelvo::testing
