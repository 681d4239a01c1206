#include "kelvo/share/share_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QStringList>
#include <QUrl>

#include <QDBusPendingCallWatcher>

#include <qcoro/qcorosignal.h>


namespace {

const QString kTextNotWritten = QStringLiteral("The text could not be written down to share.");

// The name of a shared text's file: its first words, of letters, digits,
// blanks, "-" and "_" only, at most 40 characters; "Text" when none are left.
QString textFileName(const QString& text) {
  QString kept;
  for (const QChar c : text.left(400)) kept += c.isLetterOrNumber() || c == u'-' || c == u'_' ? c : u' ';
  QString name = kept.simplified().left(40).trimmed();
  if (name.isEmpty()) name = QStringLiteral("Text");
  return name + QStringLiteral(".txt");
}

// Writes `text` as UTF-8 into a fresh folder of the temporary folder, which
// stays for whatever takes the file.
QString writeTextFile(const QString& text) {
  QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kelvo_shared_XXXXXX"));
  if (!folder.isValid()) throw kelvo::SentenceError(kTextNotWritten);
  folder.setAutoRemove(false);
  QSaveFile file(folder.filePath(textFileName(text)));
  // Unbuffered: a full disk fails the write, which commit would not report.
  const QByteArray bytes = text.toUtf8();
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.commit())
    throw kelvo::SentenceError(kTextNotWritten, file.errorString().toStdString());
  return file.fileName();
}

class Implementation final : public kelvo::ShareService {
 public:
  QCoro::Task<void> shareFiles(std::vector<kelvo::SharedFile> files) override {
    if (files.empty()) co_return;
    QStringList uris;
    for (const auto& file : files) {
      const QFileInfo info(file.path);
      if (!info.exists()) throw kelvo::SentenceError(QStringLiteral("The file is gone."));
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
    if (!QDesktopServices::openUrl(folder)) throw kelvo::SentenceError(QStringLiteral("Nothing on this system can share files."));
  }

  QCoro::Task<void> shareText(QString text) override {
    const QString path = writeTextFile(text);
    auto sharing = shareFiles({kelvo::SharedFile{path, QStringLiteral("text/plain")}});
    co_await std::move(sharing);
  }
};

}  // namespace

void KelvoShareRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::ShareService>(registrar, new Implementation());
}

namespace kelvo {
// Tests: the file a shared text is handed on as, written.
KELVO_SERVICE_EXPORT QString writeSharedTextForTesting(const QString& text);
QString writeSharedTextForTesting(const QString& text) { return writeTextFile(text); }
// Tests: a service of their own.
KELVO_SERVICE_EXPORT ShareService* makeShareServiceForTesting();
ShareService* makeShareServiceForTesting() { return new Implementation(); }
}  // namespace kelvo
