/*
 * Runs a private PulseAudio server with a null sink and a microphone fed by that sink's monitor.
 * start() launches it in its own folder, waits until its socket takes connections and only then
 * points this process at it through the environment. freeze() and thaw() suspend and resume the
 * running server, and kill() ends it, as do a failed start and the destructor.
 */
#include "sound_server.h"

#include "test_support.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kelvo::testing {
namespace {

// Whether the server takes a connection on `socket`: its file is there as
// soon as it is bound, a moment before the server listens on it.
bool accepting(const QString& socket) {
  const QByteArray path = QFileInfo(socket).absoluteFilePath().toLocal8Bit();
  sockaddr_un address{};
  // A path that would just fill sun_path is refused too: the zeroed address must keep a zero byte
  // after the copied name.
  if (path.size() >= qsizetype(sizeof(address.sun_path))) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle < 0) return false;
  const bool connected = ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(handle);
  return connected;
}

}  // namespace

SoundServer::SoundServer() : folder_(QStringLiteral("/tmp/kelvo-sound-XXXXXX")) {}

SoundServer::~SoundServer() { kill(); }

// `why` is written on each failure without a null check, so it must point to a string.
bool SoundServer::start(QString* why) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
  if (program.isEmpty()) {
    *why = QStringLiteral("pulseaudio is not installed (scripts/setup installs it)");
    return false;
  }
  if (!folder_.isValid()) {
    *why = QStringLiteral("no folder for the server");
    return false;
  }
  const QString socket = folder_.filePath(QStringLiteral("native"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Home and runtime folders lie in the server's own folder, which keeps its files apart from
  // those of the user's sound server.
  environment.insert(QStringLiteral("HOME"), folder_.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
  environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder_.path());
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  // On a second start this destroys the earlier QProcess, which ends its program before the new
  // one binds the same socket path.
  server_ = std::make_unique<QProcess>();
  server_->setProcessEnvironment(environment);
  // Puts the log, sent to stderr, into what readAll() returns for the failure message.
  server_->setProcessChannelMode(QProcess::MergedChannels);
  server_->start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=120"),
                           QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                           QStringLiteral("--log-target=stderr"),
                           // The socket last: once it takes connections, the devices are there.
                           QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=kelvo_test_sink"),
                           QStringLiteral("-L"),
                           QStringLiteral("module-remap-source master=kelvo_test_sink.monitor "
                                          "source_name=kelvo_test_microphone"),
                           QStringLiteral("-L"),
                           QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)});
  // The wait also ends when the server exits, so an early death does not cost the full 30 seconds.
  // That is why the state is looked at once more afterwards.
  if (!server_->waitForStarted(10000) ||
      !waitUntil([&] { return accepting(socket) || server_->state() == QProcess::NotRunning; },
                 std::chrono::seconds(30)) ||
      server_->state() == QProcess::NotRunning) {
    *why = QStringLiteral("the server did not start: ") + QString::fromUtf8(server_->readAll());
    // Comes after the output has been read, since kill() destroys the process object that holds
    // it.
    kill();
    return false;
  }
  // Set only when it changes: a start again at the same place leaves the
  // environment, which other threads may be reading, as it is.
  const QByteArray address = "unix:" + socket.toUtf8();
  if (qgetenv("PULSE_SERVER") != address) qputenv("PULSE_SERVER", address);
  if (qgetenv("PULSE_RUNTIME_PATH") != folder_.path().toUtf8()) qputenv("PULSE_RUNTIME_PATH", folder_.path().toUtf8());
  return true;
}

void SoundServer::freeze() {
  // The stopped process keeps its socket, so clients meet a server that is there but does not
  // answer. The leading :: is needed, as plain kill would name the member function.
  if (server_ && server_->state() == QProcess::Running) ::kill(pid_t(server_->processId()), SIGSTOP);
}

void SoundServer::thaw() {
  // QProcess still reports a stopped program as Running, so this check lets a frozen server
  // through.
  if (server_ && server_->state() == QProcess::Running) ::kill(pid_t(server_->processId()), SIGCONT);
}

void SoundServer::kill() {
  // Makes a repeated call, or one before any start, do nothing.
  if (!server_) return;
  if (server_->state() != QProcess::NotRunning) {
    // SIGKILL ends even a frozen server, which would leave a SIGTERM pending until it was resumed.
    server_->kill();
    server_->waitForFinished(10000);
  }
  server_.reset();
}

}  // namespace kelvo::testing
