// Time helpers of the video controls: clock texts, the length a player
// really knows, and seeking by whole seconds within it.
#pragma once

#include "kelvo/video_player/video_player_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace kelvo {

// "m:ss": the whole minutes (not limited to 59) and the seconds within the
// minute with two digits; 3,725 seconds is "62:05".
QString videoClock(std::chrono::microseconds duration);
// The length when it is at least 1 microsecond and under 24 hours; nothing
// for an unknown, live or bogus length.
std::optional<std::chrono::microseconds> playerLength(const VideoValue& value);
// videoClock of the position (a negative one counts as 0), then " / " and
// the length when playerLength knows it: "0:07 / 1:30", or "0:07".
QString videoTimes(const VideoValue& value);
// Seeks to the position plus `seconds`, at least 0 and at most the known length.
QCoro::Task<void> seekWithin(VideoPlayer* player, int seconds);

}  // namespace kelvo
