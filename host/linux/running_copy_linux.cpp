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

void LogError(const QString& text) { std::fprintf(stderr, "host: error: %s\n", text.toLocal8Bit().constData()); }

// The folder made, as the file system knows it: no "." or "..", no doubled
// or trailing separator, no symbolic link.
QString CanonicalFolder(const QString& folder) {
  QDir().mkpath(folder);
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

bool IsOwnFolder(const QString& path) {
  struct stat info {};
  return QDir::isAbsolutePath(path) && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
         S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The longest socket path Qt's local server listens on: two bytes fewer
// than a socket's address holds (the system itself takes one byte more).
constexpr std::size_t kLongestSocketPath = sizeof(sockaddr_un::sun_path) - 2;

bool FitsASocketAddress(const QString& path) {
  return std::size_t(QFile::encodeName(path).size()) <= kLongestSocketPath;
}

// Whether the other end of a connected socket runs as this user.
bool PeerIsThisUser(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::geteuid();
}

// Where the running copy of `folder` (its canonical path, held open as
// `descriptor`) listens, in the order it tries them: beside its files
// (named through the open folder when the path is too long for a socket's
// address), else in the user's runtime folder ($XDG_RUNTIME_DIR, when it is
// a folder of this user's), else under a name of the folder and the user in
// the system's abstract socket names, which needs no folder that can be
// written (anyone may take such a name: a later start talks only to a
// copy that runs as this user). None depends on the temporary folder.
std::vector<HandOverPlace> HandOverPlaces(const QString& folder, int descriptor) {
  std::vector<HandOverPlace> places;
  const QString beside = folder + QLatin1Char('/') + QLatin1String(kSocketFileName);
  if (FitsASocketAddress(beside))
    places.push_back({beside, false});
  else if (descriptor >= 0)
    places.push_back({QStringLiteral("/proc/self/fd/%1/").arg(descriptor) + QLatin1String(kSocketFileName), false});
  const QString name = QString::fromStdString(RunningCopyName(folder.toStdString()));
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString inRuntime = QDir::cleanPath(runtime) + QLatin1Char('/') + name;
  if (IsOwnFolder(runtime) && FitsASocketAddress(inRuntime)) places.push_back({inRuntime, false});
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
      places_(HandOverPlaces(folder_, folderDescriptor_)),
      lock_(folder_ + QLatin1Char('/') + QLatin1String(kLockFileName)) {
  // Whether a lock is held is the native lock's to tell, never its age: a
  // long-running copy keeps its lock however old it is.
  lock_.setStaleLockTime(0);
}

RunningCopy::~RunningCopy() {
  server_.reset();
  if (lock_.isLocked()) {
    const FolderHold hold(folderDescriptor_);
    lock_.unlock();
  }
  if (folderDescriptor_ >= 0) ::close(folderDescriptor_);
}

StartClaim RunningCopy::Claim() {
  // The holder may be ending or starting as we look: try both sides until
  // one of them answers.
  const QDeadlineTimer deadline(kRunningCopyWait);
  for (;;) {
    const Lock lock = TryLock();
    if (lock == Lock::taken) {
      Listen();
      return StartClaim::first;
    }
    if (AskToComeForward()) return StartClaim::handedOver;
    if (lock == Lock::cannot) {
      // No lock can be made here (a full disk, a read-only folder), and no
      // copy answers: nothing else runs for this folder.
      LogError(QStringLiteral("cannot lock %1 and no other copy answers; going on without the lock").arg(lock_.fileName()));
      Listen();
      return StartClaim::first;
    }
    bool removed = false;
    {
      // Held by no process (a power cut's empty lock, a damaged one): ours
      // to take on the next round.
      const FolderHold hold(folderDescriptor_);
      removed = RemoveLockNoOneHolds(lock_.fileName());
    }
    if (deadline.hasExpired()) break;
    if (!removed) QThread::msleep(static_cast<unsigned long>(kRunningCopyRetry.count()));
  }
  LogError(QStringLiteral("another copy holds %1 and does not answer").arg(lock_.fileName()));
  return StartClaim::noAnswer;
}

RunningCopy::Lock RunningCopy::TryLock() {
  const FolderHold hold(folderDescriptor_);
  if (lock_.tryLock(0)) return Lock::taken;
  return lock_.error() == QLockFile::LockFailedError ? Lock::held : Lock::cannot;
}

bool RunningCopy::AskToComeForward() {
  for (const HandOverPlace& place : places_) {
    QLocalSocket socket;
    if (place.abstract) socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(place.name);
    if (!socket.waitForConnected(int(kRunningCopyRetry.count()))) continue;
    if (!PeerIsThisUser(socket)) {
      LogError(QStringLiteral("%1 is held by another user's program").arg(place.name));
      continue;
    }
    // Once written, the request waits in the socket for the running copy,
    // however busy it is; this start need not wait for it.
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(int(kRunningCopyWait.count()))) continue;
    socket.disconnectFromServer();
    return true;
  }
  return false;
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
      // The later start writes its request and goes: what it wrote is read first.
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
  if (socket->readLine(64) == kRequest && PeerIsThisUser(*socket)) BringForward(window_);
  socket->abort();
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
