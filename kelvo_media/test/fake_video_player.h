// A stand-in video playback service for screen tests: players whose value
// the test sets, which record what they were asked.
#pragma once

#include "kelvo/video_player/video_player_service.h"

#include "engine_binding.h"

#include <QLabel>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace kelvo::testing {

// Calls that reached a player after it was destroyed.
inline int callsOnDestroyedPlayers = 0;

// What the memory of a destroyed stand-in player becomes: every call on it
// is counted instead of landing in freed memory, so a test (and the
// sanitizer build) sees a call on a destroyed player as a count.
class DestroyedVideoPlayer final : public VideoPlayer {
 public:
  QCoro::Task<void> initialize() override {
    ++callsOnDestroyedPlayers;
    co_return;
  }
  void play() override { ++callsOnDestroyedPlayers; }
  void pause() override { ++callsOnDestroyedPlayers; }
  QCoro::Task<void> seekTo(std::chrono::microseconds) override {
    ++callsOnDestroyedPlayers;
    co_return;
  }
  void setVolume(double) override { ++callsOnDestroyedPlayers; }
  VideoValue value() const override {
    ++callsOnDestroyedPlayers;
    return {};
  }
  QImage currentFrame() const override {
    ++callsOnDestroyedPlayers;
    return {};
  }
  QWidget* createView(QWidget* parent) override {
    ++callsOnDestroyedPlayers;
    return new QWidget(parent);
  }
  void setViewShape(QWidget*, const VideoViewShape&) override { ++callsOnDestroyedPlayers; }
  int subscribe(Listener) override {
    ++callsOnDestroyedPlayers;
    return 0;
  }
  void unsubscribe(int) override { ++callsOnDestroyedPlayers; }
};

class FakeVideoPlayer final : public VideoPlayer {
 public:
  // `alive` is true while the player lives; shared, so a player that outlives
  // its service still has it to clear.
  FakeVideoPlayer(VideoSourceKind kind, QString source, std::shared_ptr<bool> alive = {})
      : kind(kind), source(std::move(source)), alive_(std::move(alive)) {
    if (alive_) *alive_ = true;
  }
  ~FakeVideoPlayer() override {
    if (alive_) *alive_ = false;
  }
  // The memory of a destroyed player is kept, and counts what still calls it.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* memory) {
    static std::vector<void*> kept;  // still reachable: no leak is reported
    kept.push_back(memory);
    new (memory) DestroyedVideoPlayer;
  }

  QCoro::Task<void> initialize() override {
    if (initDelay.count() > 0) {
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(initDelay);
      co_await timer;
    }
    if (!failWith.isEmpty()) throw VideoPlaybackError(failWith.toStdString());
    state.initialized = true;
    notify();
  }
  void play() override {
    plays++;
    state.playing = true;
    notify();
  }
  void pause() override {
    pauses++;
    state.playing = false;
    notify();
  }
  QCoro::Task<void> seekTo(std::chrono::microseconds position) override {
    seeks.push_back(position);
    state.position = position;
    notify();
    co_return;
  }
  void setVolume(double volume) override {
    state.volume = volume;
    notify();
  }
  VideoValue value() const override { return state; }
  QImage currentFrame() const override { return {}; }
  QWidget* createView(QWidget* parent) override { return new QLabel(QStringLiteral("picture"), parent); }
  void setViewShape(QWidget* view, const VideoViewShape& shape) override { shapes[view] = shape; }
  int subscribe(Listener listener) override {
    listeners[++next] = std::move(listener);
    return next;
  }
  void unsubscribe(int id) override { listeners.erase(id); }

  std::map<QWidget*, VideoViewShape> shapes;

  // Sets the value and tells the subscribers.
  void set(const VideoValue& value) {
    state = value;
    notify();
  }
  void notify() {
    auto copy = listeners;
    for (auto& [id, listener] : copy)
      if (listeners.count(id)) listener();
  }

  VideoSourceKind kind;
  QString source;
  VideoValue state;
  QString failWith;
  std::chrono::milliseconds initDelay{0};
  std::vector<std::chrono::microseconds> seeks;
  int plays = 0;
  int pauses = 0;
  std::map<int, Listener> listeners;
  int next = 0;

 private:
  std::shared_ptr<bool> alive_;
};

static_assert(sizeof(DestroyedVideoPlayer) <= sizeof(FakeVideoPlayer));

class FakeVideoService final : public VideoPlaybackService {
 public:
  FakeVideoService() { EngineBinding::setServiceForTesting(kRegistrarName, static_cast<VideoPlaybackService*>(this)); }
  ~FakeVideoService() override { EngineBinding::setServiceForTesting(kRegistrarName, nullptr); }

  std::unique_ptr<VideoPlayer> open(VideoSourceKind kind, const QString& source) override {
    auto player = std::make_unique<FakeVideoPlayer>(kind, source, lastAlive_);
    player->failWith = failWith;
    player->initDelay = initDelay;
    player->state.duration = duration;
    player->state.aspectRatio = aspect;
    last = player.get();
    opened++;
    return player;
  }

  FakeVideoPlayer* last = nullptr;
  // Whether the player made last still lives.
  bool lastAlive() const { return *lastAlive_; }
  int opened = 0;
  QString failWith;
  std::chrono::milliseconds initDelay{0};
  std::chrono::microseconds duration{std::chrono::seconds(10)};
  double aspect = 0;

 private:
  std::shared_ptr<bool> lastAlive_ = std::make_shared<bool>(false);
};

}  // namespace kelvo::testing
