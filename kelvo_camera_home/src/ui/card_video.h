// The video of an item card: its inline player ("Video") as wide as the card
// offers and its fit height × the zoom high (the fit follows the height of
// the window it is shown in), with the video's last frame as
// its poster (no higher than that height less 120) until it plays. Room for
// the player's slider and buttons is kept under the poster from the start,
// so the card holds still when the player comes. A player that is playing
// keeps playing through a resize; before playback the player is made anew,
// so its poster follows.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kelvo {

class InlineVideo;
class LastFrame;

class CardVideo final : public QWidget {
  Q_OBJECT
 public:
  // The fit height at zoom 1 for a video shown in `shownIn`.
  using FitHeight = std::function<int(const QWidget* shownIn)>;
  CardVideo(QString path, FitHeight fitHeight, QWidget* parent = nullptr);

  // The space the card offers and the zoom of the cards' videos.
  void fit(int width, double zoom);

  InlineVideo* video() const { return video_; }
  LastFrame* lastFrame() const { return lastFrame_; }
  // The size and poster limit the player was given last.
  int videoWidth() const { return width_; }
  int videoHeight() const { return height_; }
  int posterHeight() const { return height_ - 120; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void hold();

  QString path_;
  FitHeight fitHeight_;
  QPointer<QWidget> window_;  // the window whose height it follows
  double zoom_ = 1.0;
  int width_ = 0;
  int height_ = 0;
  LastFrame* lastFrame_;
  InlineVideo* video_ = nullptr;
};

}  // namespace kelvo
