#include "desktop_links.h"

#include "debug_log.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace kelvo {
namespace {

constexpr char kAddress[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char kDisabled[] = "disabled:";

}  // namespace

QProcessEnvironment childEnvironment(QProcessEnvironment from) {
  if (from.value(QString::fromLatin1(kAddress)) == QLatin1String(kDisabled)) from.remove(QString::fromLatin1(kAddress));
  return from;
}

void DesktopLinkHandler::openUrl(const QUrl& url) {
  QProcess opener;
  opener.setProgram(QStringLiteral("xdg-open"));
  opener.setArguments({url.toString(QUrl::FullyEncoded)});
  opener.setProcessEnvironment(childEnvironment());
  if (!opener.startDetached()) debugLog("desktop links", QStringLiteral("xdg-open could not start for ") + url.toString());
}

void routeDesktopLinks() {
#if defined(Q_OS_LINUX)
  if (qgetenv(kAddress) != kDisabled) return;  // nothing to keep from the children
  // With no opener to start, Qt's own search answers that nothing opens
  // the link, so whoever asked can say so (a handler's answer is lost).
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return;
  static auto* handler = new DesktopLinkHandler;
  for (const char* scheme : {"file", "http", "https"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), handler, "openUrl");
#endif
}

}  // namespace kelvo
