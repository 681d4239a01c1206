// The recording clock's text and the capture countdown's steps.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kelvo {

// "MM:SS" under one hour, "H:MM:SS" from one hour on; "00:00" for nothing
// or a negative time.
QString recordingClock(std::optional<std::int64_t> elapsedMs);

// One tick of the 3-2-1 countdown: the number shown next, or nothing when
// recording starts now.
std::optional<int> countdownAfterTick(std::optional<int> shown);

}  // namespace kelvo
