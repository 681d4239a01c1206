#include "photo_writer.h"

#include "av_support.h"
#include "kelvo/camera/camera_service.h"

#include <QFile>

namespace kelvo::camera {
namespace {

[[noreturn]] void fail(const QString& why) {
  throw CameraException(CameraError::failed, QStringLiteral("The photo could not be written: %1").arg(why));
}

void check(int code) {
  if (code < 0) fail(avErrorText(code));
}

}  // namespace

void writeJpeg(const AVFrame* frame, const QString& path) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) fail(QStringLiteral("no JPEG encoder is available"));
  CodecHandle encoder(avcodec_alloc_context3(codec));
  if (!encoder) fail(QStringLiteral("out of memory"));
  encoder->width = frame->width;
  encoder->height = frame->height;
  encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
  encoder->color_range = AVCOL_RANGE_JPEG;
  encoder->time_base = {1, 30};
  encoder->flags |= AV_CODEC_FLAG_QSCALE;
  encoder->global_quality = FF_QP2LAMBDA * 2;
  check(avcodec_open2(encoder.get(), codec, nullptr));

  FrameHandle converted = newFrame();
  converted->format = encoder->pix_fmt;
  converted->width = frame->width;
  converted->height = frame->height;
  check(av_frame_get_buffer(converted.get(), 0));
  ScalerHandle scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) fail(QStringLiteral("the picture format cannot be converted"));
  sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, converted->data, converted->linesize);
  converted->quality = encoder->global_quality;
  converted->pts = 0;

  check(avcodec_send_frame(encoder.get(), converted.get()));
  check(avcodec_send_frame(encoder.get(), nullptr));
  PacketHandle packet = newPacket();
  check(avcodec_receive_packet(encoder.get(), packet.get()));

  const QString part = path + QStringLiteral(".part");
  QFile file(part);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(file.errorString());
  const auto* bytes = reinterpret_cast<const char*>(packet->data);
  if (file.write(bytes, packet->size) != packet->size || !file.flush()) {
    QString why = file.errorString();
    file.close();
    QFile::remove(part);
    fail(why);
  }
  file.close();
  QFile::remove(path);
  if (!QFile::rename(part, path)) {
    QFile::remove(part);
    fail(QStringLiteral("the file could not be renamed"));
  }
}

}  // namespace kelvo::camera
