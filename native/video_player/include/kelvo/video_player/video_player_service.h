// What the application sees of the video playback service: players on a
// local file, a network link or a content link. A player tells its
// subscribers of every change of its value (on the application thread);
// its view draws the current picture. Disposing a player is destroying it.
//
//   std::unique_ptr<VideoPlayer> player = service->open(VideoSourceKind::file, path);
//   co_await player->initialize();     // throws VideoPlaybackError
//   player->play();
#pragma once

#include "kelvo_video_player_plugin.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kelvo {

enum class VideoSourceKind { file, network, content };

// A player's value as it reports it.
struct VideoValue {
  bool initialized = false;
  bool playing = false;
  bool ended = false;  // the end of the media was reached
  std::chrono::microseconds position{0};
  std::chrono::microseconds duration{0};  // 0 when unknown
  double aspectRatio = 0;                 // width over height; 0 when unknown
  double volume = 1;                      // 0 to 1
  QString error;                          // the last playback error, or empty
};

// How one view shows the picture: mirrored, then turned clockwise by
// quarter turns, then cut to `crop` (left, top, width and height in
// fractions of the turned picture). The whole shaped picture is fitted
// into the view with its proportions kept, on black.
struct VideoViewShape {
  bool flipAcross = false;  // left and right swapped
  bool flipDown = false;    // top and bottom swapped
  int quarterTurns = 0;     // 0..3
  std::optional<QRectF> crop;
  friend bool operator==(const VideoViewShape&, const VideoViewShape&) = default;
};

// A failure to open, initialise or play; what() is the reason in words.
class VideoPlaybackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VideoPlayer {
 public:
  using Listener = std::function<void()>;
  virtual ~VideoPlayer() = default;

  // Loads the media; completes once its length and picture size are known,
  // and fails with the reason when it cannot be played.
  virtual QCoro::Task<void> initialize() = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // Seeks to `position` (limited to the media); completes once the player
  // has arrived there and shows the picture of that place, or when a later
  // seek or a time limit takes over.
  virtual QCoro::Task<void> seekTo(std::chrono::microseconds position) = 0;
  virtual void setVolume(double volume) = 0;
  virtual VideoValue value() const = 0;
  // The media's length as the application measured it (a file may state
  // none, and the back end's own figure is then a guess): the value's
  // duration from then on, and the end a seek is held to. A length of 0
  // or less is ignored; a player that cannot take it keeps its own.
  virtual void useMeasuredLength(std::chrono::microseconds length) { (void)length; }

  // The last picture decoded, upright as the file's rotation tag asks
  // (null before the first). The value's aspect ratio is that picture's.
  virtual QImage currentFrame() const = 0;
  // A new control that draws the current picture upright, fitted with its
  // proportions kept, on black. It may outlive the player.
  virtual QWidget* createView(QWidget* parent = nullptr) = 0;
  // Shapes a view made by createView (anything else is left alone).
  virtual void setViewShape(QWidget* view, const VideoViewShape& shape) = 0;

  // Calls `listener` after every change of the value until unsubscribed;
  // answers the subscription's id.
  virtual int subscribe(Listener listener) = 0;
  virtual void unsubscribe(int id) = 0;
};

class VideoPlaybackService {
 public:
  static constexpr const char* kRegistrarName = KELVO_VIDEO_PLAYER_REGISTRAR_NAME;
  virtual ~VideoPlaybackService() = default;

  // A new player, not yet initialised; nothing is read before initialize().
  virtual std::unique_ptr<VideoPlayer> open(VideoSourceKind kind, const QString& source) = 0;
};

}  // namespace kelvo
