// A playback stream on the desktop's sound server, run by the server's own
// client library on a loop thread of the library's: the server asks for
// frames and the mixer renders them there. Nothing here waits on the
// server: connecting answers at once, the state is read without a lock, and
// a stream let go ends on a thread of its own, so a server that goes away or
// stops answering holds up no caller.
#pragma once

#include "mixer.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace kelvo {

class PulseStream {
 public:
  enum class State { connecting, playing, failed };

  // Begins connecting to the default server (never starting one). Until
  // takeOver, the server is given silence.
  explicit PulseStream(Mixer& mixer);
  // Takes nothing more from the mixer and leaves the ending to its thread.
  ~PulseStream();
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  State state() const;
  // From now on the server's frames come from the mixer.
  void takeOver();
  // The frames the server has taken so far.
  std::uint64_t framesTaken() const;
  // Goes up ten times a second while the library's loop turns.
  std::uint64_t beats() const;

  // Waits at most `bound` for the streams let go to have ended; answers
  // whether they all did.
  static bool waitForEndings(std::chrono::milliseconds bound);

  struct Link;

 private:
  std::shared_ptr<Link> link_;
};

}  // namespace kelvo
