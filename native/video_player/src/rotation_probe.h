// The rotation tag of a video file, read with ffprobe: how many degrees
// clockwise the pictures are turned to be shown upright (0, 90, 180, 270).
#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kelvo {

// From ffprobe's JSON answer for the first video stream's "rotate" tag
// (clockwise degrees) or else its display matrix's "rotation" (counter-
// clockwise degrees); 0 for anything else.
int rotationOfProbe(const QByteArray& json);

// 0 when ffprobe is missing or cannot read the file.
QCoro::Task<int> probeRotation(QString path);

}  // namespace kelvo
