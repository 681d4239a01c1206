/*
 * Puts FFmpeg's allocations into owning handles and turns a null result or a negative code into a
 * CameraException with a message fit to show. openDecoder uses the same pieces, so a decoder that
 * fails halfway is freed by its handle as the exception leaves.
 */
#include "av_support.h"

#include "kelvo/camera/camera_service.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <mutex>

namespace kelvo::camera {

void registerDevices() {
  static std::once_flag once;
  std::call_once(once, [] { avdevice_register_all(); });
}

QString avErrorText(int code) {
  // av_strerror writes a generic text for a code it does not know, so the result is usable either
  // way.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

FrameHandle referenceTo(const AVFrame* frame) {
  // The clone shares the frame's reference-counted buffers, so keeping a large picture this way
  // need not copy its pixels.
  FrameHandle copy(av_frame_clone(frame));
  if (!copy) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for a camera picture."));
  return copy;
}

FrameHandle newFrame() {
  FrameHandle frame(av_frame_alloc());
  if (!frame) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for a camera picture."));
  return frame;
}

PacketHandle newPacket() {
  PacketHandle packet(av_packet_alloc());
  if (!packet) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for camera data."));
  return packet;
}

CodecHandle openDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) throw CameraException(CameraError::failed, QStringLiteral("The camera's format cannot be decoded."));
  CodecHandle context(avcodec_alloc_context3(codec));
  if (!context) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for the camera's decoder."));
  int result = avcodec_parameters_to_context(context.get(), stream->codecpar);
  if (result >= 0) {
    // Tells the decoder the unit of the packets' timestamps; it has to be set before the codec is
    // opened.
    context->pkt_timebase = stream->time_base;
    result = avcodec_open2(context.get(), codec, nullptr);
  }
  if (result < 0) {
    throw CameraException(CameraError::failed,
                          QStringLiteral("The camera's decoder could not start: %1").arg(avErrorText(result)));
  }
  return context;
}

}  // namespace kelvo::camera
