/*
 * Looks for a session bus in the environment, then in the runtime folder, and changes the address
 * variable only when neither shows one.
 */
#include "session_bus_linux.h"

#include <QFileInfo>
#include <QString>

#include <cstdlib>

namespace kelvo::host {
namespace {

constexpr char kAddress[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char kDisabled[] = "disabled:";

}  // namespace

bool SessionBusAdvertised() {
  // A variable that is set but empty still counts as a bus.
  if (qEnvironmentVariableIsSet(kAddress)) return qgetenv(kAddress) != kDisabled;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void DisableBusStartWithoutABus() {
  if (!SessionBusAdvertised()) ::setenv(kAddress, kDisabled, 0);
}

}  // namespace kelvo::host
