#include "kelvo/video_player/video_player_service.h"

namespace {
class Implementation final : public kelvo::VideoPlaybackService {};
}  // namespace

void KelvoVideoPlayerRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::VideoPlaybackService>(registrar, new Implementation());
}
