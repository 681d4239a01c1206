#include "kelvo/share/share_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <QDBusPendingCallWatcher>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace {

class Implementation final : public kelvo::ShareService {
 public:
  QCoro::Task<void> shareFiles(std::vector<kelvo::SharedFile> files) override {
    if (files.empty()) co_return;
    QStringList uris;
    for (const auto& file : files) {
      const QFileInfo info(file.path);
      if (!info.exists()) throw std::runtime_error("the file to share is gone");
      uris << QUrl::fromLocalFile(info.absoluteFilePath()).toString();
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
      QDBusMessage call = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
          QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
      call << uris << QString();
      QDBusPendingCallWatcher watcher(bus.asyncCall(call, 5000));
      if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
      if (!watcher.isError()) co_return;
    }
    // No file manager on the bus: open the folder of the first file.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(files.front().path).absolutePath());
    if (!QDesktopServices::openUrl(folder)) throw std::runtime_error("nothing on this system can share files");
  }
};

}  // namespace

void KelvoShareRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::ShareService>(registrar, new Implementation());
}
