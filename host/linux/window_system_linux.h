// Whether this start can open a window at all. Qt ends the process with an
// abort when no platform plug-in it was given can reach a window system;
// the start asks why only then, so a display that answers costs it nothing.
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

// Made just before the application object and dropped once it is made:
// while it lives, a start whose platforms reach no window system says why
// (WhyNoWindowCanOpen) on the error stream and ends with kExitNoWindow where
// Qt would abort. Qt's own words on its platform plug-ins are held back
// meanwhile: dropped when the start ends so, else given as they were (before
// Qt's abort, or once the application object is made). `argv` is taken as
// it is now: Qt takes out the options it knows.
class WindowSystemWatch {
 public:
  WindowSystemWatch(int argc, char** argv);
  ~WindowSystemWatch();
  WindowSystemWatch(const WindowSystemWatch&) = delete;
  WindowSystemWatch& operator=(const WindowSystemWatch&) = delete;
};

}  // namespace kelvo::host
