// How deep JSON from outside may nest. Parsing is iterative, but copying,
// comparing and writing a value recurse once per level of arrays and
// objects, so a file of a few hundred thousand brackets would overflow the
// stack the first time the program touches it. No stored format comes near
// the limit.
#pragma once

namespace kelvo {

inline constexpr int kJsonDepthLimit = 256;

// True when the text nests arrays and objects at most `limit` deep. Texts
// inside strings are skipped; the text need not be JSON at all.
bool nestsWithin(const char* begin, const char* end, int limit = kJsonDepthLimit);

}  // namespace kelvo
