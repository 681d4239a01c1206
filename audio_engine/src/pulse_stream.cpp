/*
 * Carries the mixer's frames to a PulseAudio server through callbacks on the library's loop
 * thread. The constructor prepares a context and starts the loop; when the context is ready
 * contextState makes the stream, and when that is ready streamState marks it as playing.
 * streamWrite meets the server's requests with silence until takeOver, then with rendered blocks.
 * The destructor passes the shared Link to a detached thread, where end() takes everything down.
 */
#include "pulse_stream.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvo {

// The callbacks hold a bare pointer to this, so it has to outlive the loop: the ending thread
// keeps its own shared reference until end() has freed the loop. The atomics are what the owner
// reads and sets while the loop runs.
struct PulseStream::Link {
  Mixer* mixer = nullptr;
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  pa_time_event* beat = nullptr;
  std::atomic<std::uint64_t> beats = 0;
  std::atomic<State> state = State::connecting;
  std::atomic<bool> rendering = false;
  std::atomic<std::uint64_t> taken = 0;
  std::vector<float> block;
};

namespace {

using Link = PulseStream::Link;
using State = PulseStream::State;

constexpr int kBlockFrames = 1024;
constexpr int kBytesPerFrame = 4;
constexpr pa_usec_t kBeatUsec = 100'000;

// The endings under way. Never freed: an ending that outlives the program's
// end still finds them.
struct Endings {
  std::mutex lock;
  std::condition_variable done;
  int running = 0;
};
Endings& endings() {
  static auto* e = new Endings;
  return *e;
}

pa_sample_spec sampleSpec() {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = Mixer::kRate;
  spec.channels = 2;
  return spec;
}

void fail(Link* link) { link->state = State::failed; }

// On the loop's thread: the loop still turns.
void beat(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
  auto* link = static_cast<Link*>(data);
  // A time event fires once, so each beat arms the next. When the loop hangs the count stands
  // still, which is what the output's watch looks for.
  ++link->beats;
  if (link->context && link->beat) pa_context_rttime_restart(link->context, link->beat, pa_rtclock_now() + kBeatUsec);
}

// Fills one buffer the library lends of at most `bytes`; answers the bytes
// written, 0 when none could be.
std::size_t writeSome(Link* link, pa_stream* stream, std::size_t bytes) {
  void* buffer = nullptr;
  std::size_t size = bytes;
  if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer) return 0;
  // The library may lend more or less than was asked; the smaller size counts, cut to whole
  // frames: 4099 bytes give 1024.
  const std::size_t frames = std::min(size, bytes) / kBytesPerFrame;
  if (frames == 0) {
    pa_stream_cancel_write(stream);
    return 0;
  }
  auto* out = static_cast<std::int16_t*>(buffer);
  // Until takeOver the silent clock still drives the mixer; rendering here as well would play its
  // voices too fast.
  if (!link->rendering) {
    std::fill(out, out + 2 * frames, std::int16_t(0));
  } else {
    for (std::size_t done = 0; done < frames;) {
      // The block holds 1024 frames, so 2500 are rendered as 1024, 1024 and 452.
      const int n = int(std::min<std::size_t>(kBlockFrames, frames - done));
      link->mixer->render(link->block.data(), n);
      // Voices can add up past full scale, and even 1.0 becomes 32768, one more than 16 bits hold:
      // the clamp makes it 32767 where the cast would wrap.
      for (int k = 0; k < 2 * n; ++k)
        out[2 * done + std::size_t(k)] =
            std::int16_t(std::lround(std::clamp(link->block[std::size_t(k)] * 32768.0f, -32768.0f, 32767.0f)));
      done += std::size_t(n);
    }
  }
  if (pa_stream_write(stream, buffer, frames * kBytesPerFrame, nullptr, 0, PA_SEEK_RELATIVE) < 0) return 0;
  link->taken += frames;
  return frames * kBytesPerFrame;
}

// On the loop's thread, with its lock held: the server wants `bytes`, all
// of them (it asks again only for what it wants beyond them), in as many
// of the library's buffers as they take.
void streamWrite(pa_stream* stream, std::size_t bytes, void* data) {
  auto* link = static_cast<Link*>(data);
  while (bytes >= std::size_t(kBytesPerFrame)) {
    const std::size_t written = writeSome(link, stream, bytes);
    // Nothing could be written: going on would ask for the same bytes again and again.
    if (written == 0) return;
    bytes -= written;
  }
}

void streamState(pa_stream* stream, void* data) {
  auto* link = static_cast<Link*>(data);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY: {
      State expected = State::connecting;
      // A failure already noted stays: the exchange succeeds from connecting alone.
      link->state.compare_exchange_strong(expected, State::playing);
      break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      fail(link);
      break;
    default:
      break;
  }
}

void contextState(pa_context* context, void* data) {
  auto* link = static_cast<Link*>(data);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
      if (link->stream) break;
      const pa_sample_spec spec = sampleSpec();
      link->stream = pa_stream_new(context, "playback", &spec, nullptr);
      if (!link->stream) {
        fail(link);
        break;
      }
      pa_stream_set_state_callback(link->stream, streamState, link);
      pa_stream_set_write_callback(link->stream, streamWrite, link);
      // About 100 ms ahead of what is heard, as much as the server allows.
      pa_buffer_attr attributes{};
      attributes.maxlength = std::uint32_t(-1);
      // At 44100 frames of 4 bytes a second, 100 ms are 17640 bytes. The fields set to -1 leave
      // the size to the server.
      attributes.tlength = std::uint32_t(pa_usec_to_bytes(100'000, &spec));
      attributes.prebuf = std::uint32_t(-1);
      attributes.minreq = std::uint32_t(-1);
      attributes.fragsize = std::uint32_t(-1);
      if (pa_stream_connect_playback(link->stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        fail(link);
      break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      fail(link);
      break;
    default:
      break;
  }
}

// Off every caller's thread: the loop is stopped from outside itself, as
// the library asks.
void end(const std::shared_ptr<Link>& link) {
  pa_threaded_mainloop_lock(link->loop);
  if (link->beat) {
    pa_threaded_mainloop_get_api(link->loop)->time_free(link->beat);
    link->beat = nullptr;
  }
  if (link->stream) {
    // The callbacks go first, or disconnecting could report a termination to a link being taken
    // down.
    pa_stream_set_write_callback(link->stream, nullptr, nullptr);
    pa_stream_set_state_callback(link->stream, nullptr, nullptr);
    pa_stream_disconnect(link->stream);
    pa_stream_unref(link->stream);
    link->stream = nullptr;
  }
  if (link->context) {
    pa_context_set_state_callback(link->context, nullptr, nullptr);
    pa_context_disconnect(link->context);
    pa_context_unref(link->context);
    link->context = nullptr;
  }
  pa_threaded_mainloop_unlock(link->loop);
  // Stopping joins the loop's thread, which needs the lock to finish, so the lock has to be
  // released before.
  pa_threaded_mainloop_stop(link->loop);
  pa_threaded_mainloop_free(link->loop);
  link->loop = nullptr;
}

}  // namespace

// Failures of the library are told through state(), not thrown. What was not made stays null, and
// end() skips it.
PulseStream::PulseStream(Mixer& mixer) : link_(std::make_shared<Link>()) {
  link_->mixer = &mixer;
  link_->block.resize(kBlockFrames * 2);
  link_->loop = pa_threaded_mainloop_new();
  if (!link_->loop) {
    fail(link_.get());
    return;
  }
  link_->context = pa_context_new(pa_threaded_mainloop_get_api(link_->loop), "Kelvo Norra Camera");
  if (!link_->context) {
    fail(link_.get());
    return;
  }
  pa_context_set_state_callback(link_->context, contextState, link_.get());
  link_->beat = pa_context_rttime_new(link_->context, pa_rtclock_now() + kBeatUsec, beat, link_.get());
  // Before the loop runs, no callback can come.
  if (pa_context_connect(link_->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(link_->loop) < 0)
    fail(link_.get());
}

PulseStream::~PulseStream() {
  link_->rendering = false;
  if (!link_->loop) return;
  Endings& e = endings();
  {
    std::lock_guard guard(e.lock);
    // Counted before the thread starts, so a waitForEndings right after this destructor does not
    // miss it.
    ++e.running;
  }
  try {
    std::thread([link = link_] {
      end(link);
      Endings& e = endings();
      std::lock_guard guard(e.lock);
      --e.running;
      e.done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to end it on: the stream is left as it is, taking nothing.
    std::lock_guard guard(e.lock);
    --e.running;
  }
}

PulseStream::State PulseStream::state() const { return link_->state; }

// Call this once nothing else renders the mixer; the output stops its silent timer first.
void PulseStream::takeOver() { link_->rendering = true; }

std::uint64_t PulseStream::framesTaken() const { return link_->taken; }

std::uint64_t PulseStream::beats() const { return link_->beats; }

bool PulseStream::waitForEndings(std::chrono::milliseconds bound) {
  Endings& e = endings();
  std::unique_lock guard(e.lock);
  return e.done.wait_for(guard, bound, [&] { return e.running == 0; });
}

}  // namespace kelvo
