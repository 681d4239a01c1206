// FFmpeg's concat list files: "file" lines with quoted paths and
// "duration" lines, each ending in a line feed, as UTF-8.
#pragma once

#include "services/ffmpeg_text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo {

// "file '" + the path with every "'" written as "'\''" + "'". A path that
// holds a line break cannot be written in this form: throws
// CameraMediaException.
QString concatFileLine(const QString& path);

// "duration " + seconds with three decimals.
QString concatDurationLine(Duration duration);

// The lines, each followed by a line feed, as UTF-8.
QByteArray concatListBytes(const QStringList& lines);

// A file line for every path, in order.
QByteArray concatListOfFiles(const QStringList& paths);

// The files a list names, as FFmpeg's concat reader takes them from its
// "file" lines: a quoted part is taken as it stands, outside quotes a
// backslash keeps the character after it, and a blank ends the name.
QStringList concatListFiles(const QByteArray& bytes);

}  // namespace kelvo
