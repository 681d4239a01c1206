/*
 * Tries the file manager that can select the file first and falls back to opening its folder,
 * throwing CameraMediaException when that fails too; Windows has the one way only.
 */
#include "ui/show_in_folder.h"

#include "services/camera_media.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <qcoro/qcorosignal.h>

namespace kelvo {

QCoro::Task<void> showInFolder(QString path) {
#if defined(_WIN32)
  // startDetached tells only whether the process started, so a path that no longer exists raises
  // no error here.
  if (!QProcess::startDetached(QStringLiteral("explorer.exe"), {QStringLiteral("/select,"), QDir::toNativeSeparators(path)}))
    throw CameraMediaException(QStringLiteral("The file explorer could not be started."));
  co_return;
#else
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, 5000));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    // The wait leaves the event loop running. An error reply, which a timeout after 5000 ms also
    // gives, falls through to opening the folder.
    if (!watcher.isError()) co_return;
  }
  const QString folder = QFileInfo(path).absolutePath();
  if (!QFileInfo(folder).isDir()) throw CameraMediaException(QStringLiteral("The folder is gone."));
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
    throw CameraMediaException(QStringLiteral("Nothing on this system opens folders."));
#endif
}

}  // namespace kelvo
