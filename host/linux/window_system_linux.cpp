#include "window_system_linux.h"

#include "host_constants.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>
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

// What the watch holds while the application object is made; one at a time.
struct Watched {
  std::mutex mutex;
  QtMessageHandler previous = nullptr;
  std::vector<char*> arguments;
  struct Held {
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString message;
  };
  std::vector<Held> held;
};

Watched& watched() {
  static Watched state;
  return state;
}

// Gives the held words to the handler the watch stood in for. Holds the mutex.
void GiveHeld(Watched& state) {
  for (const Watched::Held& word : std::exchange(state.held, {})) {
    const QMessageLogContext context(word.file.constData(), word.line, word.function.constData(),
                                     word.category.constData());
    state.previous(word.type, context, word.message);
  }
}

void Watch(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  Watched& state = watched();
  const std::lock_guard<std::mutex> locker(state.mutex);
  if (type == QtFatalMsg) {
    // Qt found no platform that can make a window.
    if (const std::optional<std::string> why =
            WhyNoWindowCanOpen(int(state.arguments.size()) - 1, state.arguments.data())) {
      std::fprintf(stderr, "%s\n", why->c_str());
      std::fflush(stderr);
      // The application object is half made: nothing of it may be torn down.
      std::_Exit(kExitNoWindow);
    }
    GiveHeld(state);
    state.previous(type, context, message);  // and Qt aborts, as it would have
    return;
  }
  if (context.category != nullptr && std::string_view(context.category).rfind("qt.qpa.", 0) == 0) {
    state.held.push_back({type, context.category, context.file, context.function, context.line, message});
    return;
  }
  state.previous(type, context, message);
}

}  // namespace

WindowSystemWatch::WindowSystemWatch(int argc, char** argv) {
  Watched& state = watched();
  const std::lock_guard<std::mutex> locker(state.mutex);
  state.arguments.assign(argv, argv + argc);
  state.arguments.push_back(nullptr);
  state.previous = qInstallMessageHandler(Watch);
}

WindowSystemWatch::~WindowSystemWatch() {
  Watched& state = watched();
  qInstallMessageHandler(state.previous);
  const std::lock_guard<std::mutex> locker(state.mutex);
  GiveHeld(state);
  state.arguments.clear();
}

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
