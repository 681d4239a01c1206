// One recording: H.264 (or MPEG-4) video and AAC sound into a fragmented
// MP4 file, encoded on the recorder's own thread. A fragment ends at every
// keyframe, one a second, so a crash keeps all but the last second.
#pragma once

#include "av_support.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvo::camera {

struct PictureFormat {
  int width = 0;
  int height = 0;
  int framesPerSecond = 30;
};

struct SoundFormat {
  int sampleRate = 48000;
  int channels = 1;
};

class VideoRecorder {
 public:
  // Creates the file at `path` and starts the recorder's thread; throws
  // CameraException when the file or an encoder cannot be made. Should
  // writing fail later, the recorder takes nothing more and tells
  // `failed` (on its own thread) at once, with the reason.
  VideoRecorder(const QString& path, PictureFormat picture, std::optional<SoundFormat> sound,
                std::int64_t startMicros, std::function<void(QString)> failed = {});
  ~VideoRecorder();

  // Any thread: a picture or sound captured at `capturedMicros` (steady
  // clock). The frame stays the caller's.
  void addPicture(const AVFrame* frame, std::int64_t capturedMicros);
  void addSound(const AVFrame* frame, std::int64_t capturedMicros);

  // Writes what is queued, finishes the file and answers its path; throws
  // CameraException when writing failed (the fragments written stay).
  QString finish();

 private:
  struct Item {
    FrameHandle frame;
    std::int64_t capturedMicros = 0;
    bool picture = true;
  };

  void setUpPicture(PictureFormat picture);
  void setUpSound(SoundFormat sound);
  void run();
  void encodePicture(const Item& item);
  void encodeSound(const Item& item);
  void drainSound(bool all);
  void send(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame);
  void close();

  QString path_;
  std::int64_t startMicros_;
  AVFormatContext* output_ = nullptr;
  CodecHandle pictureEncoder_;
  CodecHandle soundEncoder_;
  AVStream* pictureStream_ = nullptr;
  AVStream* soundStream_ = nullptr;
  ScalerHandle scaler_;
  ResamplerHandle resampler_;
  FrameHandle converted_;
  FrameHandle soundBlock_;
  std::int64_t lastPicturePts_ = -1;
  std::int64_t nextKeyframeMicros_ = 0;
  std::optional<std::int64_t> soundPts_;
  struct SoundFifo;
  std::unique_ptr<SoundFifo> fifo_;
  PacketHandle packet_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  int queuedPictures_ = 0;
  bool finishing_ = false;
  bool droppedPictures_ = false;
  std::exception_ptr failure_;
  std::function<void(QString)> failed_;
  std::thread thread_;
};

}  // namespace kelvo::camera
