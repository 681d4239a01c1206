// What tells the file at a path from another that takes its place later (a
// rename into a freed name, a file written over in place by another
// program): its size and its change time. Facts kept about a file (its
// size, length, last frame) are kept under its path and this stamp.
#pragma once

#include <QFileInfo>
#include <QString>

namespace kelvo {

// "<size>_<change time in milliseconds since the epoch>" of the file.
QString fileStamp(const QFileInfo& file);

}  // namespace kelvo
