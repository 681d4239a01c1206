// Memory freed by a screen that closed, handed back to the system. The C
// library keeps what a closed screen's players and decoders freed (in the
// heaps of the threads that freed it) for later use; after a screen with
// video it can be hundreds of megabytes that nothing uses again.
#pragma once

namespace kelvo {

// Soon after the call, off the application thread, the freed memory the C
// library keeps goes back to the system (glibc; elsewhere nothing). Calls
// close together return it once.
void returnFreedMemorySoon();

}  // namespace kelvo
