// Named points in the file work of the camera roll and the recorder (a copy
// half written, a list stored, an old file deleted) where a test can stop
// the program, to see what a kill at that point leaves for the next start.
// Nothing happens at them otherwise.
#pragma once

#include <functional>

namespace kelvo {

class FileSteps {
 public:
  FileSteps() = delete;

  using Hook = std::function<void(const char* step)>;

  // Called on whichever thread does the step.
  static void reached(const char* step);
  // Set before any file work starts, and left so.
  static void setHookForTesting(Hook hook);
};

}  // namespace kelvo
