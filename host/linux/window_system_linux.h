// Whether this start can open a window at all. Qt ends the process with an
// abort when no platform plug-in it was given can reach a window system,
// and waits for good on an X display that takes the connection and never
// answers it (a frozen or stopped server); the start asks why only then, so
// a display that answers costs it nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kelvo::host {

// How long the start waits for the X display to answer its connection.
inline constexpr std::chrono::seconds kDisplayAnswerWait{10};

// The sentence telling the user why no window can be opened (no display
// named, or the one named cannot be reached), or nothing when one may be.
// The platforms tried are those of QT_QPA_PLATFORM, else the X display's; a
// platform other than the X and Wayland ones is taken as able to.
std::optional<std::string> WhyNoWindowCanOpen();

// Made just before the application object and dropped once it is made:
// while it lives, a start whose platforms reach no window system says why
// (WhyNoWindowCanOpen) on the error stream and ends with kExitNoWindow where
// Qt would abort, and one whose X display has not answered the connection
// within kDisplayAnswerWait says that the display cannot be reached and
// ends so too. Qt's own words on its platform plug-ins are held back
// meanwhile: dropped when the start ends so, else given as they were
// (before Qt's abort, or once the application object is made).
class WindowSystemWatch {
 public:
  WindowSystemWatch();
  ~WindowSystemWatch();
  WindowSystemWatch(const WindowSystemWatch&) = delete;
  WindowSystemWatch& operator=(const WindowSystemWatch&) = delete;
};

}  // namespace kelvo::host
