// Links and folders handed to the desktop's own handler. Without a session
// bus the host sets the bus address to "disabled:" for this process alone
// (so nothing here starts a bus of its own); the programs the desktop
// starts for us (the file manager, the browser, through xdg-open) get an
// environment without it, and find the session's bus as they would
// anywhere else.
#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QUrl>

namespace kelvo {

// `from` without the bus switch of this process; unchanged otherwise.
QProcessEnvironment childEnvironment(QProcessEnvironment from = QProcessEnvironment::systemEnvironment());

// From now on, "file", "http" and "https" links opened through
// QDesktopServices, by the screens and the services alike, start their
// handler with childEnvironment. Does nothing off Linux, while this
// process has no bus switch, or when there is no xdg-open to start: then
// opening a link answers false.
void routeDesktopLinks();

// The handler QDesktopServices calls by name (routeDesktopLinks).
class DesktopLinkHandler final : public QObject {
  Q_OBJECT
 public slots:
  void openUrl(const QUrl& url);
};

}  // namespace kelvo
