// A stand-in service library: its registration entry publishes a token
// object, so the engine can tell which library registered and when.
#include KELVO_STAND_IN_HEADER

void KELVO_STAND_IN_ENTRY(KelvoRegistrarRef registrar) {
  KelvoRegistrarPublish(registrar, new int(0), [](void* token) { delete static_cast<int*>(token); });
}
