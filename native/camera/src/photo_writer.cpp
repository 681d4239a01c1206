/*
 * Turns a decoded frame into a JPEG with an EXIF block and stores it on disk. writeJpeg converts
 * the pixels, encodes one picture, splices in the segment that exifSegment builds at the place
 * insertionPoint finds, then writes, flushes and renames the file. Errors end in fail, which
 * throws, while a missing EXIF block merely leaves the photo without one. No state is kept between
 * calls.
 */
#include "photo_writer.h"

#include "av_support.h"
#include "kelvo/camera/camera_service.h"
#include "kelvo/engine/disk_full.h"

#include <QFile>

#include <libexif/exif-data.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace kelvo::camera {
namespace {

// A full disk says the one sentence for it; anything else says why.
[[noreturn]] void fail(const QString& why, int code = 0) {
  if (diskIsFull(code)) throw CameraException(CameraError::failed, QString::fromLatin1(kDiskFullSentence));
  throw CameraException(CameraError::failed, QStringLiteral("The photo could not be written: %1").arg(why));
}

void check(int code) {
  // FFmpeg's negative code goes in as text alone; fail's second argument is for the system's
  // positive error numbers.
  if (code < 0) fail(avErrorText(code));
}

struct ExifDataUnref {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

// A text tag of `ifd`, its value copied in with its closing zero.
void setText(ExifData* data, ExifIfd ifd, ExifTag tag, const QByteArray& text) {
  ExifEntry* entry = exif_entry_new();
  if (!entry) return;
  // The closing zero counts in the tag: the 19 characters of a date and time give 20 for both size
  // and components. calloc has zeroed the last byte already.
  const unsigned size = unsigned(text.size()) + 1;
  entry->data = static_cast<unsigned char*>(std::calloc(size, 1));  // libexif's default allocator frees it
  if (entry->data) {
    std::memcpy(entry->data, text.constData(), size - 1);
    entry->size = size;
    entry->components = size;
    entry->format = EXIF_FORMAT_ASCII;
    entry->tag = tag;
    exif_content_add_entry(data->ifd[ifd], entry);
  }
  // The directory took a reference of its own, so this gives up ours; if the value could not be
  // allocated, it frees the entry.
  exif_entry_unref(entry);
}

// Where the EXIF segment goes: after the start marker and a JFIF segment.
qsizetype insertionPoint(const QByteArray& jpeg) {
  if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8) return -1;
  qsizetype at = 2;
  if (jpeg.size() >= at + 4 && uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) == 0xE0) {
    // The length is stored high byte first and counts its own two bytes but not the marker. A
    // usual JFIF segment has 00 10, so 16, and the position becomes 2 + 2 + 16 = 20; without one
    // it stays 2. A length past the end gives -1, and no EXIF is inserted.
    const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
    if (at + 2 + length > jpeg.size()) return -1;
    at += 2 + length;
  }
  return at;
}

}  // namespace

QByteArray exifSegment(const PhotoFacts& facts) {
  std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
  if (!data) return {};
  exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
  exif_data_set_data_type(data.get(), EXIF_DATA_TYPE_COMPRESSED);
  const QByteArray taken = facts.takenAt.toLocalTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
  setText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, taken);
  // Outer and repeated spaces go first, so that the part before the first space is a real word: "
  // Desk  Cam 2 " gives Make "Desk" and Model "Desk Cam 2". A one-word name fills both tags alike.
  const QString camera = facts.camera.simplified();
  if (!camera.isEmpty()) {
    setText(data.get(), EXIF_IFD_0, EXIF_TAG_MAKE, camera.section(QLatin1Char(' '), 0, 0).toUtf8());
    setText(data.get(), EXIF_IFD_0, EXIF_TAG_MODEL, camera.toUtf8());
  }
  if (ExifEntry* orientation = exif_entry_new()) {
    // Added before it is initialized, because libexif fills in a default value only for an entry
    // that already belongs to a directory.
    exif_content_add_entry(data->ifd[EXIF_IFD_0], orientation);
    exif_entry_initialize(orientation, EXIF_TAG_ORIENTATION);  // 1, upright
    exif_entry_unref(orientation);
  }
  unsigned char* block = nullptr;
  unsigned int length = 0;
  exif_data_save_data(data.get(), &block, &length);
  std::unique_ptr<unsigned char, decltype(&std::free)> owned(block, &std::free);
  // The segment's 16-bit length includes its own two bytes, so the largest block that fits is
  // 65533 bytes.
  if (!block || length == 0 || length + 2 > 0xFFFF) return {};
  QByteArray segment;
  segment.reserve(qsizetype(length) + 4);
  segment.append(char(0xFF)).append(char(0xE1));
  // High byte first, as JPEG wants it, although the EXIF data inside is little-endian. A block of
  // 300 bytes gives 302, written as 01 2E.
  segment.append(char(((length + 2) >> 8) & 0xFF)).append(char((length + 2) & 0xFF));
  segment.append(reinterpret_cast<const char*>(block), qsizetype(length));
  return segment;
}

void writeJpeg(const AVFrame* frame, const QString& path, const PhotoFacts& facts) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) fail(QStringLiteral("no JPEG encoder is available"));
  CodecHandle encoder(avcodec_alloc_context3(codec));
  if (!encoder) fail(QStringLiteral("out of memory"));
  encoder->width = frame->width;
  encoder->height = frame->height;
  encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
  encoder->color_range = AVCOL_RANGE_JPEG;
  // The encoder will not open without a time base, though a single picture has no rate.
  encoder->time_base = {1, 30};
  // Fixes the quality instead of aiming at a bit rate; lower values are finer. The frame gets the
  // same value below, because in this mode the encoder reads it from the frame.
  encoder->flags |= AV_CODEC_FLAG_QSCALE;
  encoder->global_quality = FF_QP2LAMBDA * 2;
  check(avcodec_open2(encoder.get(), codec, nullptr));

  FrameHandle converted = newFrame();
  converted->format = encoder->pix_fmt;
  converted->width = frame->width;
  converted->height = frame->height;
  check(av_frame_get_buffer(converted.get(), 0));
  // Both sides have the same size, so just the pixel format and its range change.
  ScalerHandle scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) fail(QStringLiteral("the picture format cannot be converted"));
  sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, converted->data, converted->linesize);
  converted->quality = encoder->global_quality;
  converted->pts = 0;

  check(avcodec_send_frame(encoder.get(), converted.get()));
  // The null frame tells the encoder that no more follow, so it gives out the picture now instead
  // of asking for further input.
  check(avcodec_send_frame(encoder.get(), nullptr));
  PacketHandle packet = newPacket();
  check(avcodec_receive_packet(encoder.get(), packet.get()));

  QByteArray jpeg(reinterpret_cast<const char*>(packet->data), packet->size);
  const qsizetype at = insertionPoint(jpeg);
  if (at >= 0) jpeg.insert(at, exifSegment(facts));

  const QString part = path + QStringLiteral(".part");
  // Unbuffered, so that the write itself meets a full disk and its error
  // number tells it (a failed flush of Qt's buffer would say "Unknown
  // error"). The number is taken at once, before anything can change it.
  QFile file(part);
  // A successful call need not reset errno, so an old value could otherwise pass for this one's
  // error.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    const int code = errno;
    fail(file.errorString(), code);
  }
  errno = 0;
  const bool written = file.write(jpeg) == jpeg.size() && file.error() == QFileDevice::NoError;
  int code = errno;
  bool flushed = written;
#if defined(Q_OS_UNIX)
  // Forces the data to the disk while any older photo is still at the path, so a late write error
  // shows up before that one is replaced. Skipped after a failed write, whose error number must
  // survive.
  if (flushed) {
    errno = 0;
    flushed = ::fsync(file.handle()) == 0;
    code = errno;
  }
#endif
  if (!flushed) {
    // A failed write has Qt's text, a failed fsync the system's text for its number, and a short
    // write with neither gets the fixed sentence.
    const QString why = !written && file.error() != QFileDevice::NoError ? file.errorString()
                        : code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                                    : QStringLiteral("only part of it was written");
    // Closed before removal, since Windows does not delete a file that is open this way.
    file.close();
    QFile::remove(part);
    fail(why, code);
  }
  file.close();
  // QFile::rename refuses to replace an existing file, so an older photo at the path has to go
  // first.
  QFile::remove(path);
  if (!QFile::rename(part, path)) {
    QFile::remove(part);
    fail(QStringLiteral("the file could not be renamed"));
  }
}

}  // namespace kelvo::camera
