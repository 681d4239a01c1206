// A full disk, worded once: which error numbers mean it, and the sentence
// the user reads. The native services and the application both tell a
// full disk, so both read it here.
#pragma once

#include <cerrno>

namespace kelvo {

// What a failure says when the disk is full.
inline constexpr const char* kDiskFullSentence = "The disk is full. Make room on it and try again.";

// Whether the error number of a failed write means that the disk (or the
// user's share of it) has no room left.
inline bool diskIsFull(int code) {
#if defined(EDQUOT)
  return code == ENOSPC || code == EDQUOT;
#else
  return code == ENOSPC;
#endif
}

}  // namespace kelvo
