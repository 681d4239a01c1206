#include "kelvo/audio_playback/audio_playback_service.h"

namespace {
class Implementation final : public kelvo::AudioPlaybackService {};
}  // namespace

void KelvoAudioPlaybackRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::AudioPlaybackService>(registrar, new Implementation());
}
