#include "kelvo/audio_recorder/audio_recorder_service.h"

namespace {
class Implementation final : public kelvo::AudioRecorderService {};
}  // namespace

void KelvoAudioRecorderRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::AudioRecorderService>(registrar, new Implementation());
}
