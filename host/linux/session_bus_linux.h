// The session's message bus, as this program finds it on Linux.
#pragma once

namespace kelvo::host {

// Whether the session has a bus: its address is given (and is not the
// "disabled:" below), or the standard socket is there.
bool SessionBusAdvertised();

// Without a bus, libdbus would start one of its own at the first use of the
// session bus (forking this process to run dbus-launch, and with the
// dbus-x11 package installed leaving a bus daemon behind), and Qt's
// accessibility bridge asks for the bus as soon as a screen names its first
// control. Nothing on such a bus could answer: no portal, no screen reader.
// So with no bus the bus address is set to "disabled:", which every later
// ask (and every child process) takes as no bus at once. Call it first
// thing, while this process has one thread.
void DisableBusStartWithoutABus();

}  // namespace kelvo::host
