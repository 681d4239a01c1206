/*
 * Keeps one callback for the whole process, empty at first, and passes each step name to it on the
 * calling thread.
 */
#include "services/file_steps.h"

#include <utility>

namespace kelvo {
namespace {

FileSteps::Hook& hook() {
  static FileSteps::Hook* current = new FileSteps::Hook;
  return *current;
}

}  // namespace

void FileSteps::reached(const char* step) {
  if (const Hook& told = hook()) told(step);
}

void FileSteps::setHookForTesting(Hook hook) { kelvo::hook() = std::move(hook); }

}  // namespace kelvo
