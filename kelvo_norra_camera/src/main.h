// The application's entry, run once by the engine when it has loaded the
// application. It ignores the command-line arguments.
#pragma once

namespace kelvo {

// Prepares the run and starts the application object; returns once it has
// been started.
void main();

}  // namespace kelvo
