// Where the mixer's sound goes, driven from the mixer's own thread: a
// stream on the desktop's sound server, or, without one, a silent sink that
// renders and drops as many frames as a clock says have passed. The sound
// server's library runs on threads of its own, so this thread never waits
// on the server: it watches the stream, and a stream that fails, whose
// library stops turning, or whose server stops taking frames is left for
// the silent sink.
#pragma once

#include "mixer.h"
#include "pulse_stream.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

// A count that should keep going up, and whether it has stood still for
// longer than a bound. Only the time between looks that came on time is
// counted: a look that came late says this thread was held, and whatever
// it watches may have been held with it.
class Progress {
 public:
  void restart(std::uint64_t count) {
    count_ = count;
    stillMs_ = 0;
  }
  bool stalled(std::uint64_t count, qint64 sinceLastLookMs, bool late, qint64 boundMs) {
    if (count != count_) restart(count);
    else if (!late) stillMs_ += sinceLastLookMs;
    return stillMs_ > boundMs;
  }

 private:
  std::uint64_t count_ = 0;
  qint64 stillMs_ = 0;
};

// Lives on the mixer thread.
class AudioOutput final : public QObject {
  Q_OBJECT
 public:
  // `server` false: the silent sink only.
  AudioOutput(Mixer& mixer, bool server);
  ~AudioOutput() override;

  // Starts the silent clock and, when asked for, a stream on the server;
  // `aloud` is told whether the server plays, once it does or fails (at
  // most a few seconds).
  void start(std::shared_ptr<QPromise<bool>> aloud);
  // While silent, tries the server again (it may be back); answers at once.
  Q_INVOKABLE void tryServer();
  // Stops the output; nothing of it waits on the server.
  Q_INVOKABLE void shutDown();
  // Whether the server plays (false for the silent sink); read from any thread.
  bool aloud() const { return aloud_; }

 signals:
  // The server went away or stopped taking frames while it played: every
  // voice was paused and the silent sink took over.
  void lost();
  // The server plays again.
  void found();

 private:
  void connectStream();
  void watch();
  void dropStream();
  void answer(bool aloud);
  void startSilent();
  void stopSilent();
  void silentTick();

  Mixer& mixer_;
  bool server_;
  std::atomic<bool> aloud_ = false;
  std::shared_ptr<QPromise<bool>> answer_;

  std::unique_ptr<PulseStream> stream_;
  QTimer watchTimer_;
  Progress connecting_;  // nothing goes up: only its time counts
  QElapsedTimer sinceWatched_;
  Progress beats_;
  Progress taken_;

  QTimer silentTimer_;
  QElapsedTimer clock_;
  qint64 rendered_ = 0;
  std::vector<float> block_;
};

}  // namespace kelvo
