// Memory freed by a screen that closed, handed back to the system. The C
// library keeps what a closed screen's players and decoders freed (in the
// heaps of the threads that freed it) for later use; after a screen with
// video it can be hundreds of megabytes that nothing uses again.
#pragma once

namespace kelvo {

// From the call on, every block of 1 MiB or more (a decoded picture, a
// video frame, a sound's samples) is mapped from the system on its own and
// goes back to it when freed (glibc; elsewhere nothing). The C library's own
// rule would raise that size to the largest block freed so far, after which
// such blocks land in the heaps of the worker threads that made them and
// stay there: a photo viewed again and again would leave one picture's
// worth behind in every thread that ever decoded one. What a heap keeps is
// then bounded by blocks under 1 MiB. Called once, at the start.
void returnLargeBlocksWhenFreed();

// Soon after the call, off the application thread, the freed memory the C
// library keeps goes back to the system (glibc; elsewhere nothing). Calls
// close together return it once.
void returnFreedMemorySoon();

}  // namespace kelvo
