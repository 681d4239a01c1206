/*
 * Runs one camera on up to two threads, one for pictures and one for sound. open must succeed
 * before start; each thread then reads and decodes through pump. A picture goes to the preview, is
 * kept as the newest for photos, and goes to the recorder if one is running, while sound goes to
 * the recorder alone. operations_ makes start, startRecording, stopRecording and close run one at
 * a time; pictureMutex_ guards the newest picture and the started, stopped and closed state, and
 * recorderMutex_ guards the recorder pointer.
 */
#include "capture_session.h"

#include "camera_devices.h"
#include "photo_writer.h"

#include <QDateTime>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kelvo::camera {
namespace {

constexpr std::int64_t kOpenTimeoutMicros = 10'000'000;
constexpr auto kPictureWait = std::chrono::seconds(5);
constexpr QSize kLargestPreview{1280, 720};

// A fresh file name in the temporary folder for what the camera writes.
QString temporaryPath(const char* extension) {
  static std::atomic<int> counter{0};
  return QDir(QDir::tempPath())
      .filePath(QStringLiteral("kelvo_camera_%1_%2.%3")
                    .arg(QDateTime::currentMSecsSinceEpoch())
                    .arg(counter.fetch_add(1))
                    .arg(QLatin1String(extension)));
}

// Shrinks a large picture to fit 1280x720 with its aspect kept and leaves a smaller one as it is:
// 1600x1200 becomes 960x720, 640x480 stays. Clearing the lowest bit rounds each side down to an
// even number, and neither falls below 2.
QSize previewSizeFor(QSize full) {
  QSize size = full;
  if (size.width() > kLargestPreview.width() || size.height() > kLargestPreview.height()) {
    size = full.scaled(kLargestPreview, Qt::KeepAspectRatio);
  }
  return {std::max(2, size.width() & ~1), std::max(2, size.height() & ~1)};
}

// Prefers the average rate and falls back to the stream's base rate; 30 stands in when neither is
// usable. 30000/1001 rounds to 30.
int framesPerSecondOf(const AVStream* stream) {
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 30;
  return std::clamp(int(std::lround(av_q2d(rate))), 1, 120);
}

// Reads and decodes `input` until `stop`, handing each frame on; answers
// the reading error that ended it, or 0 when stopped.
int pump(MediaInput& input, const std::atomic<bool>& stop,
         const std::function<void(const AVFrame*, std::int64_t)>& handle) {
  PacketHandle packet(av_packet_alloc());
  FrameHandle frame(av_frame_alloc());
  if (!packet || !frame) return AVERROR(ENOMEM);
  AVCodecContext* decoder = input.decoder();
  while (!stop.load()) {
    const int result = input.read(packet.get());
    // Zero means there is nothing to read yet; the short sleep keeps the loop from spinning while
    // it still notices a stop quickly.
    if (result == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    // An error that arrives once a stop was asked for counts as the stop, so closing is not
    // reported as a broken camera.
    if (result < 0) return stop.load() ? 0 : result;
    // Taken before decoding, so the decoder's work does not shift the time; frames from one packet
    // share it.
    const std::int64_t captured = steadyMicros();
    const int sent = avcodec_send_packet(decoder, packet.get());
    av_packet_unref(packet.get());
    if (sent < 0) continue;  // a damaged packet: the next one may be fine
    while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
      try {
        handle(frame.get(), captured);
      } catch (const std::exception&) {
        // Out of memory for this picture or sound: the next one may fit.
      }
      av_frame_unref(frame.get());
    }
  }
  return 0;
}

}  // namespace

CaptureSession::CaptureSession(QString device, QString name, ResolutionPreset preset, bool sound,
                               std::shared_ptr<PreviewSource> preview, Events events)
    : device_(std::move(device)), name_(std::move(name)), preset_(preset), sound_(sound), preview_(std::move(preview)),
      events_(std::move(events)) {}

CaptureSession::~CaptureSession() { close(); }

void CaptureSession::open() {
  pictureInput_ = MediaInput::open(videoInputsFor(device_, preset_), AVMEDIA_TYPE_VIDEO, CameraError::noSuchCamera,
                                   stop_, kOpenTimeoutMicros);
  if (sound_) {
    try {
      soundInput_ = MediaInput::open(audioInputsFor(device_), AVMEDIA_TYPE_AUDIO, CameraError::microphoneUnavailable,
                                     stop_, kOpenTimeoutMicros);
    } catch (const CameraException& error) {
      // Without sound the picture is closed too, so a failed open leaves no device held. The error
      // is rethrown as microphoneUnavailable whatever kind it had.
      pictureInput_.reset();
      throw CameraException(CameraError::microphoneUnavailable, error.message());
    }
  }
}

void CaptureSession::start() {
  std::lock_guard operation(operations_);
  {
    std::lock_guard lock(pictureMutex_);
    // A second start, or one after close, does nothing; assigning to a running std::thread would
    // end the program.
    if (started_ || closed_) return;
    if (!pictureInput_) throw CameraException(CameraError::wrongState, QStringLiteral("The camera is not open."));
    started_ = true;
  }
  pictureThread_ = std::thread([this] { capturePictures(); });
  if (soundInput_) soundThread_ = std::thread([this] { captureSound(); });
}

void CaptureSession::capturePictures() {
  const int ended = pump(*pictureInput_, stop_, [this](const AVFrame* frame, std::int64_t captured) {
    handlePicture(frame, captured);
  });
  // FFmpeg's end of file is a negative code as well, so a source that simply runs out is also
  // reported as stopped.
  if (ended >= 0) return;
  const QString message = QStringLiteral("The camera stopped delivering pictures: %1").arg(avErrorText(ended));
  {
    std::lock_guard lock(pictureMutex_);
    stopped_ = message;
  }
  // Wakes a caller in waitForPicture, which would otherwise sit out its full wait for a picture
  // that cannot come.
  pictureArrived_.notify_all();
  if (events_.failed) events_.failed(message);
}

void CaptureSession::captureSound() {
  // The result is ignored: when the sound ends, its thread finishes quietly and the pictures go
  // on.
  pump(*soundInput_, stop_, [this](const AVFrame* frame, std::int64_t captured) {
    if (auto recording = recorder()) recording->addSound(frame, captured);
  });
}

void CaptureSession::handlePicture(const AVFrame* frame, std::int64_t capturedMicros) {
  const QSize full(frame->width, frame->height);
  const QSize previewSize = previewSizeFor(full);
  // sws_getCachedContext either returns the old scaler or frees it and makes another, so the
  // handle must let go first or the old one would be freed twice. The scaler is rebuilt only when
  // the picture's size or format changes.
  previewScaler_.reset(sws_getCachedContext(previewScaler_.release(), frame->width, frame->height,
                                            AVPixelFormat(frame->format), previewSize.width(), previewSize.height(),
                                            AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!previewScaler_) return;
  QImage picture(previewSize, QImage::Format_RGB32);
  std::uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
  sws_scale(previewScaler_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
  preview_->publish(std::move(picture), capturedMicros);

  {
    std::lock_guard lock(pictureMutex_);
    // Keeps the decoded frame at full size, since photos are written from it and not from the
    // reduced preview.
    latest_ = referenceTo(frame);
  }
  pictureArrived_.notify_all();
  // The local pointer keeps the recorder alive through this call even if stopRecording takes it
  // away meanwhile.
  if (auto recording = recorder()) recording->addPicture(frame, capturedMicros);
  // Announced after the picture is stored, so a takePicture made in answer to the event finds one.
  if (!announced_) {
    announced_ = true;
    if (events_.initialized) events_.initialized(previewSize);
  }
}

FrameHandle CaptureSession::waitForPicture() {
  std::unique_lock lock(pictureMutex_);
  if (!started_ || closed_) throw CameraException(CameraError::wrongState, QStringLiteral("The camera is not initialised."));
  // Checked before the wait because latest_ still holds the last picture after the camera stopped,
  // and that old picture must not pass for a new one.
  if (!stopped_.isEmpty()) throw CameraException(CameraError::noSuchCamera, stopped_);
  if (!pictureArrived_.wait_for(lock, kPictureWait, [this] { return latest_ || closed_ || !stopped_.isEmpty(); }) ||
      !latest_) {
    throw CameraException(CameraError::timedOut, QStringLiteral("The camera sent no picture in time."));
  }
  return referenceTo(latest_.get());
}

std::shared_ptr<VideoRecorder> CaptureSession::recorder() {
  std::lock_guard lock(recorderMutex_);
  return recorder_;
}

QString CaptureSession::takePicture() {
  FrameHandle picture = waitForPicture();
  const QString path = temporaryPath("jpg");
  writeJpeg(picture.get(), path, PhotoFacts{QDateTime::currentDateTime(), name_});
  return path;
}

void CaptureSession::startRecording(const QString& path) {
  std::lock_guard operation(operations_);
  if (recorder()) throw CameraException(CameraError::wrongState, QStringLiteral("A recording is already running."));
  // The recording takes its size from a real picture, as the camera may not have given the size
  // asked for. This also refuses a session that was not started or has stopped.
  FrameHandle picture = waitForPicture();
  PictureFormat pictureFormat{picture->width, picture->height, framesPerSecondOf(pictureInput_->stream())};
  std::optional<SoundFormat> soundFormat;
  if (soundInput_) {
    const AVCodecContext* decoder = soundInput_->decoder();
    soundFormat = SoundFormat{decoder->sample_rate, decoder->ch_layout.nb_channels};
  }
  // The start time comes from the clock that stamps the captured frames, so the two can be
  // compared. The recorder is built before recorderMutex_ is taken, so the capture threads are not
  // held up by it.
  auto recording = std::make_shared<VideoRecorder>(path.isEmpty() ? temporaryPath("mp4") : path, pictureFormat,
                                                   soundFormat, steadyMicros(), events_.recordingFailed);
  std::lock_guard lock(recorderMutex_);
  recorder_ = std::move(recording);
}

QString CaptureSession::stopRecording() {
  std::lock_guard operation(operations_);
  std::shared_ptr<VideoRecorder> recording;
  {
    std::lock_guard lock(recorderMutex_);
    // Once the pointer is taken the capture threads find no recorder; finishing then happens
    // outside the lock they need.
    recording = std::move(recorder_);
    recorder_.reset();
  }
  if (!recording) throw CameraException(CameraError::wrongState, QStringLiteral("No recording is running."));
  return recording->finish();
}

// Safe to repeat: a second call returns at closed_. It joins the capture threads, so an event
// handler running on one of them must not call it.
void CaptureSession::close() {
  std::lock_guard operation(operations_);
  {
    std::lock_guard lock(pictureMutex_);
    if (closed_) return;
  }
  std::shared_ptr<VideoRecorder> recording;
  {
    std::lock_guard lock(recorderMutex_);
    recording = std::move(recorder_);
    recorder_.reset();
  }
  if (recording) {
    try {
      recording->finish();
    } catch (const CameraException& error) {
      // Reported as an event instead of thrown, because the destructor also comes through here and
      // the rest must still be shut down.
      if (events_.failed) events_.failed(error.message());
    }
  }
  stop_ = true;
  // Joined without pictureMutex_ held, since handlePicture needs it to finish its last picture.
  // The threads are not joinable when start was never called.
  if (pictureThread_.joinable()) pictureThread_.join();
  if (soundThread_.joinable()) soundThread_.join();
  {
    std::lock_guard lock(pictureMutex_);
    closed_ = true;
    latest_.reset();
  }
  pictureArrived_.notify_all();
  // The inputs go only after the joins, because pump reads from them until its thread ends.
  soundInput_.reset();
  pictureInput_.reset();
  if (preview_) preview_->clear();
}

}  // namespace kelvo::camera
