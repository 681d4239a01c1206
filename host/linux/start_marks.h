// Marks on the way to the first frame, for the start-up benchmark: when
// KELVO_START_TRACE names a file, each mark adds a line to it with the
// mark's name and the monotonic clock in milliseconds; otherwise a mark
// does nothing.
#pragma once

namespace kelvo::host {

void MarkStart(const char* name);

}  // namespace kelvo::host
