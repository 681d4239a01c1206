#include "running_copy_linux.h"

#include "version_info.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include <cstdio>

namespace kelvo::host {
namespace {

constexpr char kLockFileName[] = "running.lock";
constexpr char kRequest[] = "forward\n";

void LogError(const QString& text) { std::fprintf(stderr, "host: error: %s\n", text.toLocal8Bit().constData()); }

}  // namespace

QString ApplicationSupportFolder() {
  // The application's own folder rule, from the names of the version block.
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::toNativeSeparators(base + QStringLiteral("/" KELVO_COMPANY_NAME "/" KELVO_PRODUCT_NAME));
}

RunningCopy::RunningCopy(const QString& supportFolder)
    : name_(QString::fromStdString(RunningCopyName(supportFolder.toStdString()))),
      lock_(QDir(supportFolder).filePath(QString::fromLatin1(kLockFileName))) {
  // The lock lasts as long as the program: only a copy that no longer runs
  // leaves a stale one, never a long-running one.
  lock_.setStaleLockTime(0);
  QDir().mkpath(supportFolder);
}

RunningCopy::~RunningCopy() {
  server_.reset();
  if (lock_.isLocked()) lock_.unlock();
}

StartClaim RunningCopy::Claim() {
  // The holder may be ending or starting as we look: try both sides until
  // one of them answers.
  const QDeadlineTimer deadline(kRunningCopyWait);
  for (;;) {
    if (lock_.tryLock(0)) {
      Listen();
      return StartClaim::first;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
      // No lock can be made here (a read-only folder): nothing to guard.
      LogError(QStringLiteral("cannot lock %1; going on without it").arg(lock_.fileName()));
      return StartClaim::first;
    }
    if (AskToComeForward()) return StartClaim::handedOver;
    if (deadline.hasExpired()) break;
    QThread::msleep(static_cast<unsigned long>(kRunningCopyRetry.count()));
  }
  LogError(QStringLiteral("another copy holds %1 and does not answer").arg(lock_.fileName()));
  return StartClaim::noAnswer;
}

bool RunningCopy::AskToComeForward() {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(int(kRunningCopyRetry.count()))) return false;
  // Once written, the request waits in the socket for the running copy,
  // however busy it is; this start need not wait for it.
  socket.write(kRequest);
  if (!socket.waitForBytesWritten(int(kRunningCopyWait.count()))) return false;
  socket.disconnectFromServer();
  return true;
}

void RunningCopy::Listen() {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket a crashed copy left behind: ours now, since we hold the lock.
  QLocalServer::removeServer(name_);
  if (!server_->listen(name_)) {
    LogError(QStringLiteral("cannot listen as %1: %2").arg(name_, server_->errorString()));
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
  if (socket->readLine(64) == kRequest) BringForward(window_);
  socket->abort();
}

void BringForward(QWidget* window) {
  if (window == nullptr || !window->isVisible()) return;
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace kelvo::host
