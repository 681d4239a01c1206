/*
 * Carries a signal into the event loop over a socket pair: the handler writes a byte, and a
 * notifier drains the other end and calls the stored function.
 */
#include "stop_signals_linux.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kelvo::host {
namespace {

int wakeUp[2] = {-1, -1};  // the handler writes to [0], the loop reads [1]

void OnStopSignal(int) {
  // write() may change errno under the code the signal interrupted.
  const int saved = errno;
  const char byte = 1;
  // A full socket already holds a wake-up: nothing is lost.
  (void)!::write(wakeUp[0], &byte, 1);
  errno = saved;
}

}  // namespace

void CloseOnStopSignals(std::function<void()> close) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeUp) != 0) return;
  auto* notifier = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [close = std::move(close)] {
    char bytes[16];
    // Reads until the non-blocking socket is empty, so signals that pile up before this runs lead
    // to one call.
    while (::read(wakeUp[1], bytes, sizeof bytes) > 0) {
    }
    close();
  });
  // Installed last, once wakeUp holds open sockets.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace kelvo::host
