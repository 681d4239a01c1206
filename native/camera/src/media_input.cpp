/*
 * Tries a list of ways to open a capture device through FFmpeg until one yields a stream of the
 * wanted type, then hands out that stream's packets. A callback that FFmpeg polls while it blocks
 * ends the call once the caller's stop flag is set or, during opening, once the shared deadline
 * passes. The flag is held by address and must outlive the input. When every way fails, the last
 * error decides which CameraException is thrown.
 */
#include "media_input.h"

extern "C" {
#include <libavutil/time.h>
}

#include <cerrno>

namespace kelvo::camera {

int MediaInput::interrupted(void* opaque) {
  auto* interrupt = static_cast<Interrupt*>(opaque);
  // A nonzero answer makes FFmpeg give up the blocked call, usually with AVERROR_EXIT.
  if (interrupt->stop->load()) return 1;
  return interrupt->deadline != 0 && av_gettime_relative() > interrupt->deadline;
}

std::unique_ptr<MediaInput> MediaInput::open(const QList<InputSpec>& ways, AVMediaType type, CameraError missing,
                                             const std::atomic<bool>& stop, std::int64_t timeoutMicros) {
  const bool picture = type == AVMEDIA_TYPE_VIDEO;
  const QString what = picture ? QStringLiteral("camera") : QStringLiteral("microphone");
  registerDevices();
  if (ways.isEmpty()) throw CameraException(missing, QStringLiteral("No %1 was found.").arg(what));
  // Stands if no way's format is known to FFmpeg, so a camera then fails with `missing`.
  int lastError = AVERROR(ENODEV);
  // One time limit for all the ways together.
  const std::int64_t deadline = av_gettime_relative() + timeoutMicros;
  for (const InputSpec& way : ways) {
    auto input = std::unique_ptr<MediaInput>(new MediaInput);
    input->interrupt_ = std::make_unique<Interrupt>(Interrupt{&stop, deadline});
    const AVInputFormat* format = av_find_input_format(way.format.constData());
    if (!format) continue;
    AVFormatContext* context = avformat_alloc_context();
    if (!context) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for the %1.").arg(what));
    // Set before opening, since opening can already block. The record is on the heap, so its
    // address stays good when the input is handed to the caller.
    context->interrupt_callback = {&MediaInput::interrupted, input->interrupt_.get()};
    // Lets av_read_frame answer EAGAIN instead of waiting for the device, which read() turns into
    // 0.
    context->flags |= AVFMT_FLAG_NONBLOCK;
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : way.options) av_dict_set(&options, key.constData(), value.constData(), 0);
    int result = avformat_open_input(&context, way.url.constData(), format, &options);
    av_dict_free(&options);
    if (result < 0) {  // avformat_open_input freed the context
      lastError = result;
      // Once stopped or out of time, the remaining ways would be interrupted as well.
      if (stop.load() || result == AVERROR_EXIT) break;
      continue;
    }
    input->context_.reset(context);
    result = avformat_find_stream_info(context, nullptr);
    int stream = result < 0 ? result : av_find_best_stream(context, type, -1, -1, nullptr, 0);
    if (stream < 0) {
      lastError = stream;
      if (stop.load() || stream == AVERROR_EXIT) break;
      continue;
    }
    input->stream_ = stream;
    input->decoder_ = openDecoder(context->streams[stream]);
    // The limit covers opening alone. Left in place, a five-second limit would break off reads
    // from the sixth second on.
    input->interrupt_->deadline = 0;
    return input;
  }
  // Tested before the timeout, because a stop also shows up as AVERROR_EXIT. Sound comes next,
  // with one error kind for all causes, as the later messages speak of the camera.
  if (stop.load()) throw CameraException(CameraError::failed, QStringLiteral("The %1 was closed.").arg(what));
  if (!picture) {
    throw CameraException(CameraError::microphoneUnavailable,
                          QStringLiteral("The microphone could not be opened: %1").arg(avErrorText(lastError)));
  }
  if (lastError == AVERROR_EXIT) {
    throw CameraException(CameraError::timedOut, QStringLiteral("The %1 did not answer in time.").arg(what));
  }
  if (lastError == AVERROR(EBUSY)) {
    throw CameraException(CameraError::cameraBusy, QStringLiteral("The %1 is in use by another program.").arg(what));
  }
  if (lastError == AVERROR(ENOENT) || lastError == AVERROR(ENODEV) || lastError == AVERROR(ENXIO)) {
    throw CameraException(missing, QStringLiteral("The camera is not there any more."));
  }
  if (lastError == AVERROR(EACCES) || lastError == AVERROR(EPERM)) {
    throw CameraException(CameraError::failed, QStringLiteral("This program may not use the camera."));
  }
  throw CameraException(CameraError::failed, QStringLiteral("The camera could not be opened: %1").arg(avErrorText(lastError)));
}

int MediaInput::read(AVPacket* packet) {
  for (;;) {
    int result = av_read_frame(context_.get(), packet);
    if (result == AVERROR(EAGAIN)) return 0;
    if (result < 0) return result;
    if (packet->stream_index == stream_) return 1;
    // Packets of other streams are released before the next read, which would otherwise overwrite
    // the reference and leak their data. A packet returned with 1 is the caller's to release.
    av_packet_unref(packet);
  }
}

}  // namespace kelvo::camera
