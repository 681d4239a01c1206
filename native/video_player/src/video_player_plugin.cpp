#include "kelvo/video_player/video_player_service.h"

#include "qt_video_player.h"

#include "kelvo/native/media_backend.h"

namespace {

class Implementation final : public kelvo::VideoPlaybackService {
 public:
  // The host has chosen already; a test program that makes the service
  // directly chooses here.
  Implementation() { kelvo::native::chooseMediaBackend(); }
  std::unique_ptr<kelvo::VideoPlayer> open(kelvo::VideoSourceKind kind, const QString& source) override {
    return std::make_unique<kelvo::QtVideoPlayer>(kind, source);
  }
};

}  // namespace

namespace kelvo {
// Tests make the real service directly.
KELVO_SERVICE_EXPORT VideoPlaybackService* makeVideoPlaybackServiceForTesting();
VideoPlaybackService* makeVideoPlaybackServiceForTesting() { return new Implementation(); }
}  // namespace kelvo

void KelvoVideoPlayerRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::VideoPlaybackService>(registrar, new Implementation());
}
