// One opened capture input (a camera's picture or a microphone's sound):
// its demuxer, the stream taken from it and that stream's decoder.
#pragma once

#include "av_support.h"
#include "camera_devices.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kelvo::camera {

class MediaInput {
 public:
  // Opens the first of `ways` that opens and holds a stream of `type`.
  // Fails with `missing` when the device is not there, cameraBusy when it
  // is in use, timedOut when opening (all ways together) takes longer than
  // `timeoutMicros`.
  // `stop` ends a blocked read once set.
  static std::unique_ptr<MediaInput> open(const QList<InputSpec>& ways, AVMediaType type, CameraError missing,
                                          const std::atomic<bool>& stop, std::int64_t timeoutMicros);

  // The next packet of the stream: 1 when `packet` holds one, 0 when the
  // device has none yet (try again soon), a negative FFmpeg error at the end.
  int read(AVPacket* packet);

  AVCodecContext* decoder() const { return decoder_.get(); }
  const AVStream* stream() const { return context_->streams[stream_]; }

 private:
  struct Interrupt {
    const std::atomic<bool>* stop = nullptr;
    std::int64_t deadline = 0;  // av_gettime_relative; 0 for none
  };
  static int interrupted(void* opaque);

  std::unique_ptr<Interrupt> interrupt_;
  InputHandle context_;
  CodecHandle decoder_;
  int stream_ = -1;
};

}  // namespace kelvo::camera
