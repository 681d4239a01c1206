// Times and lengths from outside (stored files, a tool's output) counted in
// milliseconds, checked before they become microseconds, so a huge count is
// turned away instead of overflowing.
#pragma once

#include <cstdint>
#include <limits>

namespace kelvo {

// The largest count of milliseconds whose microseconds an int64 holds,
// about 290,000 years; the same below zero.
inline constexpr std::int64_t kLongestMillis = std::numeric_limits<std::int64_t>::max() / 1000;

inline constexpr bool fitsAsMicros(std::int64_t millis) { return millis >= -kLongestMillis && millis <= kLongestMillis; }

}  // namespace kelvo
