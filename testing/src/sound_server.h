// A private PulseAudio server with a null sink (and a microphone made of
// its monitor) for tests of the real audio paths: its own runtime folder,
// an idle time-out as a safety net, and killed when the object goes. Start
// it before anything in the process asks Qt for audio devices.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kelvo::testing {

class SoundServer {
 public:
  SoundServer();
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // Starts the server and points this process's sound clients at it;
  // false with the reason when it cannot run here.
  bool start(QString* why);
  // Starts the server again at the same place after a kill.
  bool restart(QString* why) { return start(why); }
  // Ends the server at once, as a device that goes away.
  void kill();
  // Stops the server where it is, as one that no longer answers, and lets
  // it go on again.
  void freeze();
  void thaw();

 private:
  QTemporaryDir folder_;
  std::unique_ptr<QProcess> server_;
};

}  // namespace kelvo::testing
