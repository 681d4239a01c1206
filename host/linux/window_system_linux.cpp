#include "window_system_linux.h"

#include "host_constants.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelvo::host {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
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

// The platforms Qt tries, in its order.
std::vector<std::string> PlatformsTried() {
  std::string platforms = Environment("QT_QPA_PLATFORM");
  if (platforms.empty()) platforms = Environment("WAYLAND_DISPLAY").empty() ? "xcb" : "wayland;xcb";
  return PlatformNames(platforms);
}

std::string UnreachableDisplay(const std::string& display) {
  return "Kelvo Norra Camera cannot open its window: the display " + display +
         " cannot be reached. Start it from a desktop session.";
}

// Connects to a local socket by its path, or by an abstract name when the
// path starts with a zero byte.
int ConnectLocal(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (path.front() == '\0' ? 0 : 1));
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0) return socket;
  ::close(socket);
  return -1;
}

int ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int connected = -1;
  for (const addrinfo* at = found; at != nullptr && connected < 0; at = at->ai_next) {
    const int socket = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (socket < 0) continue;
    if (::connect(socket, at->ai_addr, at->ai_addrlen) == 0) connected = socket;
    else ::close(socket);
  }
  ::freeaddrinfo(found);
  return connected;
}

// A connection of this program's own to the X display, reached where the X
// library reaches it, with the opening of the X protocol sent on it and its
// answer not waited for; -1 where none can be made. Any answer (the
// server's welcome, its refusal, its closing the connection) tells that the
// display answers.
int OpenDisplayProbe(const std::string& display) {
  char* host = nullptr;
  int number = 0;
  if (xcb_parse_display(display.c_str(), &host, &number, nullptr) == 0) return -1;
  const std::string named = host != nullptr ? host : "";
  std::free(host);
  int probe = -1;
  if (!named.empty() && named.front() == '/') {
    probe = ConnectLocal(named);  // the socket's own path
  } else if (named.empty() || named == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    probe = ConnectLocal(std::string(1, '\0') + path);
    if (probe < 0) probe = ConnectLocal(path);
  } else {
    probe = ConnectTcp(named, 6000 + number);
  }
  if (probe < 0) return -1;
  // Little-endian, protocol 11.0, no authorisation: a server that wants one
  // answers with a refusal, which is an answer.
  constexpr unsigned char kOpening[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (::send(probe, kOpening, sizeof kOpening, MSG_NOSIGNAL) != ssize_t(sizeof kOpening)) {
    ::close(probe);
    return -1;
  }
  return probe;
}

// Whether the display has answered the probe, waiting at most `timeoutMs`.
// Safe in a signal handler.
bool ProbeAnswered(int probe, int timeoutMs) {
  if (probe < 0) return false;
  pollfd watched{probe, POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&watched, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

bool XDisplayAnswers(const std::string& display) {
  // Asked on a connection of its own first, with a bound: the X library's
  // own connect waits for the answer without one.
  const int probe = OpenDisplayProbe(display);
  const bool answered = ProbeAnswered(probe, int(std::chrono::milliseconds(kDisplayAnswerWait).count()));
  if (probe >= 0) ::close(probe);
  if (!answered) return false;
  xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  const bool connects = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return connects;
}

// The wait for the X display while the application object is made: its
// probe, the sentence told when the display has not answered in time, and
// the alarm's handler that was there before.
struct DisplayWait {
  std::atomic<int> probe{-1};
  std::string sentence;
  struct sigaction previous {};
  bool armed = false;
};

DisplayWait displayWait;

// Runs when the wait is up, on whichever thread the signal finds: only
// calls that are safe in a signal handler.
void OnDisplayWaitOver(int) {
  const int interrupted = errno;
  if (ProbeAnswered(displayWait.probe.load(), 0)) {
    errno = interrupted;
    return;  // it answered: Qt goes on as it does
  }
  const std::string& said = displayWait.sentence;
  for (std::size_t at = 0; at < said.size();) {
    const ssize_t written = ::write(STDERR_FILENO, said.data() + at, said.size() - at);
    if (written <= 0) break;
    at += std::size_t(written);
  }
  ::_exit(kExitNoWindow);
}

void StartDisplayWait(const std::string& display) {
  displayWait.sentence = UnreachableDisplay(display) + "\n";
  struct sigaction action {};
  action.sa_handler = OnDisplayWaitOver;
  // A display that answered lets the start go on: what the signal broke
  // into goes on too.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGALRM, &action, &displayWait.previous) != 0) return;
  displayWait.armed = true;
  // Before the probe is made: reaching the display may itself wait (a name
  // to look up, a server that takes no more connections).
  ::alarm(unsigned(kDisplayAnswerWait.count()));
  displayWait.probe = OpenDisplayProbe(display);
}

void EndDisplayWait() {
  if (!displayWait.armed) return;
  ::alarm(0);
  ::sigaction(SIGALRM, &displayWait.previous, nullptr);
  displayWait.armed = false;
  if (const int probe = displayWait.probe.exchange(-1); probe >= 0) ::close(probe);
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
    if (const std::optional<std::string> why = WhyNoWindowCanOpen()) {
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

WindowSystemWatch::WindowSystemWatch() {
  {
    Watched& state = watched();
    const std::lock_guard<std::mutex> locker(state.mutex);
    state.previous = qInstallMessageHandler(Watch);
  }
  const std::vector<std::string> platforms = PlatformsTried();
  const std::string display = Environment("DISPLAY");
  if (!display.empty() && std::find(platforms.begin(), platforms.end(), "xcb") != platforms.end())
    StartDisplayWait(display);
}

WindowSystemWatch::~WindowSystemWatch() {
  EndDisplayWait();
  Watched& state = watched();
  qInstallMessageHandler(state.previous);
  const std::lock_guard<std::mutex> locker(state.mutex);
  GiveHeld(state);
}

std::optional<std::string> WhyNoWindowCanOpen() {
  const std::string display = Environment("DISPLAY");
  for (const std::string& name : PlatformsTried()) {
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
  return UnreachableDisplay(display.empty() ? Environment("WAYLAND_DISPLAY") : display);
}

}  // namespace kelvo::host
