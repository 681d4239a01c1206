/*
 * Keeps one process-wide set of recording owners and mirrors whether it has members into a shared
 * notifier.
 */
#include "recording_now.h"

namespace kelvo {

std::unordered_set<const void*>& RecordingNow::who() {
  static auto* owners = new std::unordered_set<const void*>;
  return *owners;
}

BoolNotifier& RecordingNow::camera() {
  static auto* notifier = new BoolNotifier;
  return *notifier;
}

void RecordingNow::set(const void* owner, bool recording) {
  if (recording) {
    // An owner marked twice is stored once, so a single erase removes it.
    who().insert(owner);
  } else {
    who().erase(owner);
  }
  camera().setValue(!who().empty());
}

}  // namespace kelvo
