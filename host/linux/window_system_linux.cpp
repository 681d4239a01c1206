#include "window_system_linux.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace kelvo::host {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The value given after `option` ("-platform", "-display"), if any.
std::string ArgumentAfter(int argc, char** argv, std::string_view option) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == option || (argv[i][0] == '-' && argv[i] + 1 == option)) return argv[i + 1];
  return {};
}

// The platform names of a ";"-separated list, each without its ":options".
std::vector<std::string> PlatformNames(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(';', start), list.size());
    std::string name = list.substr(start, end - start);
    name = name.substr(0, name.find(':'));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

bool XDisplayAnswers(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

bool WaylandSocketThere() {
  std::string socket = Environment("WAYLAND_DISPLAY");
  if (socket.empty()) return false;
  if (socket.front() != '/') {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    socket = runtime + "/" + socket;
  }
  struct stat info {};
  return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

std::optional<std::string> WhyNoWindowCanOpen(int argc, char** argv) {
  std::string platforms = ArgumentAfter(argc, argv, "-platform");
  if (platforms.empty()) platforms = Environment("QT_QPA_PLATFORM");
  if (platforms.empty()) platforms = Environment("WAYLAND_DISPLAY").empty() ? "xcb" : "wayland;xcb";
  std::string display = ArgumentAfter(argc, argv, "-display");
  if (display.empty()) display = Environment("DISPLAY");
  for (const std::string& name : PlatformNames(platforms)) {
    if (name == "xcb") {
      if (!display.empty() && XDisplayAnswers(display)) return std::nullopt;
    } else if (name.rfind("wayland", 0) == 0) {
      if (WaylandSocketThere()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (display.empty() && Environment("WAYLAND_DISPLAY").empty())
    return "Kelvo Norra Camera cannot open its window: no display is set (DISPLAY and WAYLAND_DISPLAY are empty). "
           "Start it from a desktop session.";
  return "Kelvo Norra Camera cannot open its window: the display " + (display.empty() ? Environment("WAYLAND_DISPLAY") : display) +
         " cannot be reached. Start it from a desktop session.";
}

}  // namespace kelvo::host
