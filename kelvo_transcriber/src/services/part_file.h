// Writing a file that nobody may see half-written: the bytes go to the path
// plus ".part" (replacing any such leftover), are flushed to disk, and the
// ".part" file is renamed onto the path. On failure the ".part" file is
// removed and std::runtime_error says why. Runs on the calling thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

void writeThroughPart(const QString& path, const QByteArray& bytes);

}  // namespace kelvo
