// A camera roll of many photos for the benchmarks: the files in the
// camera folder of the benchmark home and the stored list naming them.
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::bench {

// Writes `items` photo files ("Kelvo 00000.jpg" …, each holding `bytes`,
// taken a second apart, the newest first in the list) and answers the
// roll's stored text. With `stampFiles` each file's modification time is
// its taken time, as a folder walk would find it.
QString storedPhotoRoll(int items, const QByteArray& bytes, bool stampFiles);

}  // namespace kelvo::bench
