// The media service's one probe of a video file's length, as the players
// of this package find it: a process-wide value, filled where the
// application starts. It reads the packets of a file that states no length
// (a recording written live), whose player only guesses one. Empty, or
// answering nothing, a player keeps its own figure.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace kelvo {

struct VideoLengthHook {
  static inline std::function<QCoro::Task<std::optional<std::chrono::microseconds>>(QString path)> measure;
};

}  // namespace kelvo
