// A video played inside another screen. Until the user taps it, a poster or
// a dark 16:9 box with a play symbol; a tap makes a player and plays; then
// the picture with a seek slider and the player buttons, one of which opens
// a full-screen page driving the same player. The player belongs to this
// control and is disposed with it. Give each video its own control (a new
// video is a new control), so it always starts from a fresh state.
#pragma once

#include "kelvo/video_player/video_player_service.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class Route;
class VideoControls;
class VideoScrubber;

class InlineVideo final : public QWidget {
  Q_OBJECT

 public:
  // Answers the video's path, a link, or nothing. It is called while the
  // control is shown; it must not rely on anything the control owns after
  // its first suspension.
  using Source = std::function<QCoro::Task<std::optional<QString>>()>;

  struct Options {
    Source source;
    QString label;  // under the box before playback (only without a poster)
    int width = 320;
    int height = 240;
    std::optional<QPixmap> poster;
    std::optional<QColor> labelColour;  // none: the theme's on-surface colour
  };

  explicit InlineVideo(Options options, QWidget* parent = nullptr);
  ~InlineVideo() override;

  // The caller's space changed (a rebuild of the caller).
  void setSpace(int width, int height);

  // Prepares a player and, when `play`, plays (a tap does this).
  QCoro::Task<void> start(bool play = true);
  // Play or pause; nothing without a player.
  void toggle();
  void seekBy(int seconds);
  void toggleMute();
  // Opens the full-screen page and completes when it is closed.
  QCoro::Task<void> fullScreen();

  VideoPlayer* player() const { return controller_.get(); }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  bool settled() const { return settled_; }
  VideoControls* controls() const { return controls_; }
  VideoScrubber* scrubber() const { return scrubber_; }
  // The picture (the player's view) once ready, else the box.
  QWidget* picture() const;
  // The height of the slider and the buttons under a ready picture `width`
  // wide: a caller that keeps this room under the box from the start has
  // nothing move when the player comes.
  static int barsHeight(int width);

 private:
  void play();
  void changed();
  void settleAtEnd();
  void rebuild();
  void buildReady();
  void dropReady();
  // The full-screen pages and the inline widgets stop using the player.
  void letGoOfPlayer();

  Options options_;
  std::unique_ptr<VideoPlayer> controller_;
  int subscription_ = 0;
  bool loading_ = false;
  std::optional<QString> error_;
  bool settled_ = false;

  QWidget* box_ = nullptr;  // before playback
  QWidget* label_ = nullptr;
  QWidget* ready_ = nullptr;  // after: the picture, slider and buttons
  QWidget* view_ = nullptr;
  QWidget* playMark_ = nullptr;
  VideoScrubber* scrubber_ = nullptr;
  VideoControls* controls_ = nullptr;
  QPointer<Route> fullScreenRoute_;
  // The full-screen pages built on the player (Forward may build one again).
  std::vector<QPointer<QWidget>> borrowers_;
};

// The controls' values for a player (shared by the inline control and its
// full-screen page).
struct VideoActions {
  std::function<void()> onPlay, onMute, onBack, onForward, onFullScreen;
};
void showPlayerValue(VideoControls* controls, const VideoValue& value, const VideoActions& actions);

// How a source text opens: "blob:" and "http..." as network links,
// "content:" as a content link, anything else as a local file.
VideoSourceKind videoSourceKindOf(const QString& source);

}  // namespace kelvo
