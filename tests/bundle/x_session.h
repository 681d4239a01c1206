// A private X server (Xvfb) for whole-program tests, watched from outside:
// which top-level windows were mapped and how often, their titles, sizes
// and properties, a polite close as a window manager sends it, and real
// pointer input through the server's test extension.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo::testing {

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class XSession {
 public:
  // Starts Xvfb; with `dpi` the desktop's scale setting (Xft.dpi) is set.
  explicit XSession(std::optional<int> dpi = std::nullopt);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return connection_ != nullptr; }
  QString display() const { return display_; }
  // The X server's process.
  qint64 serverProcess() const { return server_.processId(); }

  // Reads the events that arrived; counts map notifications per window.
  void pump();
  // The top-level window with this title that has been mapped, if any.
  std::optional<xcb_window_t> mappedWindow(const QString& title);
  // Every top-level window with this title that has been mapped.
  std::vector<xcb_window_t> mappedWindows(const QString& title);
  int mapCount(xcb_window_t window) const;
  int totalMaps() const;
  WindowGeometry geometry(xcb_window_t window);
  QString title(xcb_window_t window);
  QByteArray property(xcb_window_t window, const char* name);
  // The window's content as it is drawn now, all of it or a part (a null
  // image when it cannot be read).
  QImage grab(xcb_window_t window);
  QImage grab(xcb_window_t window, const QRect& part);
  // Gives the window a new size, as a window manager does when the user
  // drags its edge.
  void resize(xcb_window_t window, int width, int height);
  // Asks the window to close (WM_DELETE_WINDOW), as a window manager does.
  void requestClose(xcb_window_t window);
  // Moves the pointer to (x, y) of the window's content and clicks the
  // left button there, as a user's mouse does; false when the server has
  // no test extension.
  bool click(xcb_window_t window, int x, int y);
  // Presses the left button at (x, y), moves to (toX, toY) in steps and
  // lets go there, as a user's drag does.
  bool drag(xcb_window_t window, int x, int y, int toX, int toY);
  // Turns the mouse wheel over (x, y) by `steps` notches, down the page
  // for a positive count.
  bool wheel(xcb_window_t window, int x, int y, int steps);
  // Gives `window` the keyboard focus, as a window manager does when the
  // user turns to it.
  void focus(xcb_window_t window);
  // The window that has the keyboard focus.
  xcb_window_t focused();
  // Whether the window is mapped and all its ancestors are.
  bool viewable(xcb_window_t window);
  // Whether `upper` lies above `lower` among the root's children.
  bool stackedAbove(xcb_window_t upper, xcb_window_t lower);
  // A plain window of this session's own, mapped over `window`, as another
  // program the user turned to would be.
  xcb_window_t cover(xcb_window_t window);
  // Minimises the window as a window manager does: marks it iconic and
  // takes it off the screen.
  void iconify(xcb_window_t window);
  // Presses and lets go the key of each X key symbol in turn (a Latin
  // letter's symbol is its lower-case character; 0xff08 is BackSpace), as a
  // user's keyboard does; false when a symbol has no key.
  bool keys(const std::vector<std::uint32_t>& symbols);

 private:
  xcb_atom_t atom(const char* name);
  // The root's coordinates of (x, y) in `window`; nothing without the test
  // extension.
  std::optional<std::pair<std::int16_t, std::int16_t>> onRoot(xcb_window_t window, int x, int y);
  // One fake input event: a pointer move to (x, y) of the root, or a
  // button's press or release.
  void fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0);

  QProcess server_;
  QString display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  std::map<xcb_window_t, int> maps_;
  std::vector<xcb_window_t> own_;
};

}  // namespace kelvo::testing
