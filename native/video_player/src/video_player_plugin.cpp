#include "kelvo/video_player/video_player_service.h"

#include "qt_video_player.h"

namespace {

class Implementation final : public kelvo::VideoPlaybackService {
 public:
  Implementation() {
    // Qt 6.4's FFmpeg back end crashes without a sound device: GStreamer
    // unless the user chose otherwise. Read when the first player is made.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  }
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
