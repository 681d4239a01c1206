/*
 * Appends one timed line per call to the trace file.
 */
#include "start_marks.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kelvo::host {

void MarkStart(const char* name) {
  // Read once, at the first call; later changes to the variable go unnoticed.
  static const char* const path = std::getenv("KELVO_START_TRACE");
  if (path == nullptr || *path == '\0') return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %.3f\n", name, double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
    std::fclose(file);
  }
}

}  // namespace kelvo::host
