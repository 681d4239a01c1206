// A camera picture at its full size as a JPEG file.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <QDateTime>
#include <QString>

namespace kelvo::camera {

// What a photo's EXIF block tells: when it was taken (written in local
// time, as cameras do) and the camera's name, which gives Make (its first
// word) and Model (the whole name).
struct PhotoFacts {
  QDateTime takenAt;
  QString camera;
};

// Encodes `frame` as JPEG with a small EXIF block of `facts` (orientation
// 1: the picture is upright as stored) into `path`, through a ".part"
// file, so the path never holds half a photo; throws CameraException on
// failure, whose message is the disk-full sentence when the disk is full.
void writeJpeg(const AVFrame* frame, const QString& path, const PhotoFacts& facts);

// The APP1 segment of that EXIF block; empty when libexif cannot make it.
QByteArray exifSegment(const PhotoFacts& facts);

}  // namespace kelvo::camera
