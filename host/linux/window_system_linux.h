// Whether this start can open a window at all, asked before the application
// object is made: Qt ends the process with an abort when no platform
// plug-in it was given can reach a window system.
#pragma once

#include <optional>
#include <string>

namespace kelvo::host {

// The sentence telling the user why no window can be opened (no display
// named, or the one named cannot be reached), or nothing when one may be.
// The platforms tried are those of a "-platform" argument, else of
// QT_QPA_PLATFORM, else the X display's; a platform other than the X and
// Wayland ones is taken as able to.
std::optional<std::string> WhyNoWindowCanOpen(int argc, char** argv);

}  // namespace kelvo::host
