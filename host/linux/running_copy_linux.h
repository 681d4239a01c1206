// The one running copy on Linux: a lock file in the application-support
// folder, held while the program runs (a lock no running process holds is
// taken over, whatever it says), and a local socket through which a later
// start asks the running copy to bring its window forward and waits a
// moment for its answer, so that a copy that is stopped or hangs is told
// to the user rather than asked in vain (the socket beside the lock,
// else in the user's runtime folder, each named through its open folder
// when its path is too long for a socket's address, else under an
// abstract socket name, so that a folder where nothing can be written
// still has one). Both are found by the folder as the file system knows
// it, however its path is spelt.
#pragma once

#include "held_lock_linux.h"
#include "running_copy.h"

#include <QLocalServer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace kelvo::host {

// $XDG_DATA_HOME (else ~/.local/share), then the company and the product
// name of the version block: the folder the application keeps its files in.
QString ApplicationSupportFolder();

// A place the running copy listens at: a socket file's path, or a name
// among the system's abstract socket names.
struct HandOverPlace {
  QString name;
  bool abstract = false;
};

class RunningCopy {
 public:
  explicit RunningCopy(const QString& supportFolder);
  ~RunningCopy();
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  // Takes the folder for this copy (its lock file and its socket), or asks
  // the copy that holds it to come forward, touching nothing. Give it a
  // live QCoreApplication.
  StartClaim Claim();
  // The window a later start brings forward, once it is shown.
  void ForwardTo(QWidget* window) { window_ = window; }

 private:
  LockFile::Attempt TryLock();
  enum class Asked {
    handedOver,  // the running copy brought its window forward and said so
    notReached,  // no copy listens, or the one that did went away
    noAnswer,    // a copy took the request and never answered
  };
  Asked AskToComeForward();
  void Listen();
  // Reads one request, once it is all there, brings the window forward,
  // answers and closes the socket.
  void Answer(QLocalSocket* socket);

  QString folder_;
  // The folder held open, by which a socket in it is named however long
  // its path is.
  int folderDescriptor_ = -1;
  // The user's runtime folder held open, when it is this user's.
  int runtimeDescriptor_ = -1;
  // Where the running copy listens, in the order it tries them.
  std::vector<HandOverPlace> places_;
  LockFile lock_;
  std::unique_ptr<QLocalServer> server_;
  QPointer<QWidget> window_;
};

// Tells the user, in a message box, that the copy holding the folder never
// answered; returns once it is dismissed.
void TellNoAnswer();

// Restores the window when it is minimised, raises it and makes it active.
// A window not shown yet is left alone: it comes up in front when it shows.
void BringForward(QWidget* window);

}  // namespace kelvo::host
