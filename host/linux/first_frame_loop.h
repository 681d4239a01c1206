// The event loop of the start, until the window is on screen (the host
// shows it on the engine's first frame). QApplication::exec brings up the
// accessibility bridge as it starts, which asks the session bus and waits
// for its answer; the window is shown first, as a window shown at once
// would be, and the bridge starts right after.
#pragma once

#include <QWidget>

namespace kelvo::host {

// Runs the loop until `window` shows: true then; false when the application
// was told to end first or the window went.
bool RunUntilShown(QWidget* window);

}  // namespace kelvo::host
