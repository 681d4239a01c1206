#include "running_copy_linux.h"

#include "held_lock_linux.h"
#include "version_info.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <optional>

#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelvo::host {
namespace {

constexpr char kLockFileName[] = "running.lock";
constexpr char kSocketFileName[] = "running.socket";
constexpr char kRequest[] = "forward\n";
// What the running copy answers once its window is forward.
constexpr char kAnswer[] = "ok\n";

// How long a later start waits for the answer once the running copy took
// its request. A running copy answers from its event loop within a few
// milliseconds, and one still starting within about 0.3 s of taking its
// lock (its first frame follows that soon): a copy that is stopped, or
// uses no processor time in two seconds (it waits on something that never
// comes), is told then. One that works on, as a copy does that a heavily
// loaded machine slows down, is given up to ten seconds in all.
constexpr std::chrono::milliseconds kAnswerWait{2000};
constexpr std::chrono::milliseconds kLongestAnswerWait{10000};

// What the kernel tells of a process: whether it is stopped (a stop
// signal, a debugger), whether it waits for a processor, and the processor
// time it has used, in clock ticks.
struct ProcessState {
  bool stopped = false;
  bool runnable = false;
  unsigned long long ticks = 0;
};

std::optional<ProcessState> StateOf(pid_t process) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(process));
  if (process <= 0 || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray line = file.read(4096);
  // "pid (name) state ...": the name may hold anything, up to the last ')'.
  const qsizetype named = line.lastIndexOf(')');
  if (named < 0) return std::nullopt;
  const QList<QByteArray> fields = line.mid(named + 2).split(' ');
  if (fields.size() < 13 || fields[0].isEmpty()) return std::nullopt;
  const char state = fields[0][0];
  return ProcessState{state == 'T' || state == 't', state == 'R', fields[11].toULongLong() + fields[12].toULongLong()};
}

// Whether a copy that has not answered yet may still answer: it is not
// stopped, and it has worked since `before` or waits for a processor.
bool WorksOn(const std::optional<ProcessState>& before, const std::optional<ProcessState>& now) {
  return before && now && !now->stopped && (now->runnable || now->ticks != before->ticks);
}

void LogError(const QString& text) { std::fprintf(stderr, "host: error: %s\n", text.toLocal8Bit().constData()); }

// The folder made, as the file system knows it: no "." or "..", no doubled
// or trailing separator, no symbolic link.
QString CanonicalFolder(const QString& folder) {
  QDir().mkpath(folder);
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

// The user's runtime folder ($XDG_RUNTIME_DIR) held open, when it is a
// folder of this user's; else -1.
int OpenOwnRuntimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!QDir::isAbsolutePath(runtime)) return -1;
  const int descriptor = ::open(QFile::encodeName(runtime).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  if (descriptor >= 0 && ::fstat(descriptor, &info) == 0 && info.st_uid == ::geteuid()) return descriptor;
  if (descriptor >= 0) ::close(descriptor);
  return -1;
}

// The longest socket path Qt's local server listens on: two bytes fewer
// than a socket's address holds (the system itself takes one byte more).
constexpr std::size_t kLongestSocketPath = sizeof(sockaddr_un::sun_path) - 2;

bool FitsASocketAddress(const QString& path) {
  return std::size_t(QFile::encodeName(path).size()) <= kLongestSocketPath;
}

std::optional<ucred> PeerOf(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
  return peer;
}

// Whether the other end of a connected socket runs as this user.
bool PeerIsThisUser(const QLocalSocket& socket) {
  const std::optional<ucred> peer = PeerOf(socket);
  return peer && peer->uid == ::geteuid();
}

// The socket `name` in `folder` (held open as `descriptor`): by its path,
// else, when that is too long for a socket's address, through the open
// folder; nothing without either.
std::optional<QString> SocketIn(const QString& folder, int descriptor, const QString& name) {
  const QString path = QDir::cleanPath(folder) + QLatin1Char('/') + name;
  if (FitsASocketAddress(path)) return path;
  if (descriptor >= 0) return QStringLiteral("/proc/self/fd/%1/").arg(descriptor) + name;
  return std::nullopt;
}

// Where the running copy of `folder` (its canonical path, held open as
// `descriptor`) listens, in the order it tries them: beside its files, else
// in the user's runtime folder (held open as `runtime` when it is a folder
// of this user's), each named through its open folder when its path is too
// long for a socket's address, else under a name of the folder and the user
// in the system's abstract socket names, which needs no folder that can be
// written (anyone may take such a name: a later start talks only to a copy
// that runs as this user). None depends on the temporary folder.
std::vector<HandOverPlace> HandOverPlaces(const QString& folder, int descriptor, int runtime) {
  std::vector<HandOverPlace> places;
  if (const std::optional<QString> beside = SocketIn(folder, descriptor, QLatin1String(kSocketFileName)))
    places.push_back({*beside, false});
  const QString name = QString::fromStdString(RunningCopyName(folder.toStdString()));
  if (runtime >= 0) {
    if (const std::optional<QString> inRuntime = SocketIn(qEnvironmentVariable("XDG_RUNTIME_DIR"), runtime, name))
      places.push_back({*inRuntime, false});
  }
  places.push_back({name + QStringLiteral("-%1").arg(::geteuid()), true});
  return places;
}

}  // namespace

QString ApplicationSupportFolder() {
  // The application's own folder rule, from the names of the version block.
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::toNativeSeparators(base + QStringLiteral("/" KELVO_COMPANY_NAME "/" KELVO_PRODUCT_NAME));
}

RunningCopy::RunningCopy(const QString& supportFolder)
    : folder_(CanonicalFolder(supportFolder)),
      folderDescriptor_(::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      runtimeDescriptor_(OpenOwnRuntimeFolder()),
      places_(HandOverPlaces(folder_, folderDescriptor_, runtimeDescriptor_)),
      lock_(folder_ + QLatin1Char('/') + QLatin1String(kLockFileName)) {}

RunningCopy::~RunningCopy() {
  server_.reset();
  if (lock_.IsLocked()) {
    const FolderHold hold(folderDescriptor_);
    lock_.Unlock();
  }
  if (folderDescriptor_ >= 0) ::close(folderDescriptor_);
  if (runtimeDescriptor_ >= 0) ::close(runtimeDescriptor_);
}

StartClaim RunningCopy::Claim() {
  // The holder may be ending or starting as we look: try both sides until
  // one of them answers.
  const QDeadlineTimer deadline(kRunningCopyWait);
  for (;;) {
    const LockFile::Attempt lock = TryLock();
    if (lock == LockFile::Attempt::taken) {
      Listen();
      return StartClaim::first;
    }
    const Asked asked = AskToComeForward();
    if (asked == Asked::handedOver) return StartClaim::handedOver;
    if (asked == Asked::noAnswer) {
      // Stopped or hung: asking again would only wait as long again.
      LogError(QStringLiteral("the copy that holds %1 took the request to come forward and does not answer").arg(folder_));
      return StartClaim::noAnswer;
    }
    if (lock == LockFile::Attempt::cannot) {
      // No lock can be made here (a full disk, a read-only folder), and no
      // copy answers: nothing else runs for this folder.
      LogError(QStringLiteral("cannot lock %1 (%2) and no other copy answers; going on without the lock")
                   .arg(lock_.FileName(), lock_.Failure()));
      Listen();
      return StartClaim::first;
    }
    bool removed = false;
    {
      // Held by no process (a power cut's empty lock, a damaged one): ours
      // to take on the next round.
      const FolderHold hold(folderDescriptor_);
      removed = RemoveLockNoOneHolds(lock_.FileName());
    }
    if (deadline.hasExpired()) break;
    if (!removed) QThread::msleep(static_cast<unsigned long>(kRunningCopyRetry.count()));
  }
  LogError(QStringLiteral("another copy holds %1 and does not answer").arg(lock_.FileName()));
  return StartClaim::noAnswer;
}

LockFile::Attempt RunningCopy::TryLock() {
  const FolderHold hold(folderDescriptor_);
  return lock_.TryLock();
}

RunningCopy::Asked RunningCopy::AskToComeForward() {
  for (const HandOverPlace& place : places_) {
    QLocalSocket socket;
    if (place.abstract) socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(place.name);
    if (!socket.waitForConnected(int(kRunningCopyRetry.count()))) continue;
    if (!PeerIsThisUser(socket)) {
      LogError(QStringLiteral("%1 is held by another user's program").arg(place.name));
      continue;
    }
    // The kernel takes the connection and the request even for a copy that
    // is stopped or hangs: only its answer tells that it runs.
    const pid_t holder = PeerOf(socket).value_or(ucred{}).pid;
    const QDeadlineTimer longest(kLongestAnswerWait);
    QDeadlineTimer moment(kAnswerWait);
    std::optional<ProcessState> before = StateOf(holder);
    socket.write(kRequest);
    for (;;) {
      while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !moment.hasExpired())
        socket.waitForReadyRead(int(std::max<qint64>(moment.remainingTime(), 1)));
      if (socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState) break;
      const std::optional<ProcessState> now = StateOf(holder);
      if (longest.hasExpired() || !WorksOn(before, now)) break;
      before = now;
      moment.setRemainingTime(std::min<qint64>(kAnswerWait.count(), longest.remainingTime()));
    }
    if (socket.canReadLine()) {
      if (socket.readLine(64) == kAnswer) return Asked::handedOver;
      continue;  // not one of ours
    }
    // Gone without an answer: a copy on its way out, whose lock goes next.
    if (socket.state() != QLocalSocket::ConnectedState) continue;
    return Asked::noAnswer;
  }
  return Asked::notReached;
}

void RunningCopy::Listen() {
  for (const HandOverPlace& place : places_) {
    auto server = std::make_unique<QLocalServer>();
    if (place.abstract) {
      server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    } else {
      server->setSocketOptions(QLocalServer::UserAccessOption);
      // A socket a crashed copy left behind: ours now, since we hold the lock.
      QLocalServer::removeServer(place.name);
    }
    if (server->listen(place.name)) {
      server_ = std::move(server);
      break;
    }
    LogError(QStringLiteral("cannot listen at %1: %2").arg(place.name, server->errorString()));
  }
  if (server_ == nullptr) {
    LogError(QStringLiteral("no later start can reach this copy of %1").arg(folder_));
    return;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { Answer(socket); });
      // A later start that gave up waiting has gone: what it wrote is read first.
      QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
        Answer(socket);
        socket->deleteLater();
      });
      Answer(socket);
    }
  });
}

void RunningCopy::Answer(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > 64) socket->abort();  // not one of ours
    return;
  }
  if (socket->readLine(64) == kRequest && PeerIsThisUser(*socket)) {
    BringForward(window_);
    socket->write(kAnswer);
    socket->flush();
  }
  socket->disconnectFromServer();
}

void TellNoAnswer() {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kNoAnswerTitle), QString::fromUtf8(kNoAnswerText),
                  QMessageBox::Ok);
  box.exec();
}

void BringForward(QWidget* window) {
  if (window == nullptr || !window->isVisible()) return;
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace kelvo::host
