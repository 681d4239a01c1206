/*
 * Hands out sound players behind one interface, choosing the kind for each file when it is opened:
 * WAV files get a WavPlayer, everything else a player built on Qt's media playback. The host calls
 * the registration function, which publishes the service; callers then open a player, await its
 * initialize() and control it from there.
 */
#include "kelvo/audio_playback/audio_playback_service.h"
#include "kelvo/native/media_backend.h"
#include "kelvo/native/qt_playback.h"
#include "wav_player.h"

#include <QFileInfo>
#include <QUrl>

namespace {

using std::chrono::microseconds;

// A thin adapter: playing state, listeners and volume live in playback_, and the path is needed
// only for loading.
class QtAudioPlayer final : public kelvo::AudioPlayer {
 public:
  explicit QtAudioPlayer(QString path) : path_(std::move(path)) {}

  QCoro::Task<void> initialize() override {
    if (playback_.initialized()) co_return;
    // Checked first so that a missing file, or a folder, gets its own reason instead of the
    // general one for unreadable sounds.
    if (!QFileInfo(path_).isFile()) throw kelvo::AudioPlaybackError("the file is missing");
    const auto alive = playback_.aliveToken();  // `this` may go while loading
    auto loading = playback_.load(QUrl::fromLocalFile(path_), [] { return QStringLiteral("it did not load in time"); },
                                  [] { return QStringLiteral("the file is not a sound this player can read"); });
    const std::optional<QString> why = co_await std::move(loading);
    // This has to come before playback_ is touched again, because the player may have been
    // destroyed during the wait. The result is a local of the coroutine and outlives it.
    if (alive.expired()) co_return;
    if (why) throw kelvo::AudioPlaybackError(why->toStdString());
    playback_.loaded();
  }
  void play() override { playback_.play(); }
  void pause() override { playback_.pause(); }
  // The task completes as soon as the position is handed on.
  QCoro::Task<void> seekTo(microseconds position) override {
    playback_.seekTo(position);
    co_return;
  }
  void setVolume(double volume) override { playback_.setVolume(volume); }
  void setLooping(bool looping) override { playback_.setLooping(looping); }
  kelvo::AudioValue value() const override {
    kelvo::AudioValue value;
    playback_.fill(value);
    return value;
  }
  int subscribe(Listener listener) override { return playback_.listeners().subscribe(std::move(listener)); }
  void unsubscribe(int id) override { playback_.listeners().unsubscribe(id); }

 private:
  QString path_;
  kelvo::native::QtPlayback playback_;
};

class Implementation final : public kelvo::AudioPlaybackService {
 public:
  // The host has chosen already; a test program that makes the service
  // directly chooses here.
  Implementation() { kelvo::native::chooseMediaBackend(); }
  // A WAV never goes to the media player (see WavPlayer).
  std::unique_ptr<kelvo::AudioPlayer> open(const QString& path) override {
    // The choice rests on the file's first bytes, not its extension. A missing file counts as no
    // WAV, so its error comes later, from QtAudioPlayer::initialize().
    if (kelvo::isWavFile(path)) return std::make_unique<kelvo::WavPlayer>(path);
    return std::make_unique<QtAudioPlayer>(path);
  }
};

}  // namespace

void KelvoAudioPlaybackRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::AudioPlaybackService>(registrar, new Implementation());
}

namespace kelvo {
KELVO_SERVICE_EXPORT AudioPlaybackService* makeAudioPlaybackServiceForTesting();
AudioPlaybackService* makeAudioPlaybackServiceForTesting() { return new Implementation(); }
KELVO_SERVICE_EXPORT void setAudioLoadLimitForTesting(std::chrono::milliseconds limit);
// The limit reaches WavPlayer's loads only.
void setAudioLoadLimitForTesting(std::chrono::milliseconds limit) { WavPlayer::setLoadLimitForTesting(limit); }
}  // namespace kelvo
