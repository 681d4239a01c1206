// A camera picture at its full size as a JPEG file.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <QString>

namespace kelvo::camera {

// Encodes `frame` as JPEG into `path` (through a ".part" file, so the path
// never holds half a photo); throws CameraException on failure.
void writeJpeg(const AVFrame* frame, const QString& path);

}  // namespace kelvo::camera
