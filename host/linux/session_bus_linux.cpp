#include "session_bus_linux.h"

#include <QFileInfo>
#include <QString>

#include <cstdlib>

namespace kelvo::host {

bool SessionBusAdvertised() {
  if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void DisableBusStartWithoutABus() {
  if (!SessionBusAdvertised()) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

}  // namespace kelvo::host
