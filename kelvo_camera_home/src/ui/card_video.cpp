/*
 * Keeps a video player fitted to its card. fit() turns the offered width and the zoom into a size,
 * place() gives that size to the player or makes a new one, and hold() then fixes the card's own
 * size around it. Another window, a window resize or a new last frame leads back into the same
 * steps.
 */
#include "ui/card_video.h"

#include "ui/last_frame.h"

#include "ui/inline_video.h"

#include <QEvent>

#include <algorithm>

#include <cmath>

namespace kelvo {
namespace {

QCoro::Task<std::optional<QString>> pathOf(QString path) { co_return std::optional<QString>(path); }

}  // namespace

CardVideo::CardVideo(QString path, FitHeight fitHeight, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), fitHeight_(std::move(fitHeight)), lastFrame_(new LastFrame(path_, this)) {
  setObjectName(QStringLiteral("CardVideo"));
  connect(lastFrame_, &LastFrame::changed, this, &CardVideo::place);
}

void CardVideo::fit(int width, double zoom) {
  zoom_ = zoom;
  // A fit height of 400 at zoom 1.25 gives 500, and so a poster limit of 380. An unchanged size
  // stops here, as place() would make an idle player anew.
  const int height = int(std::lround(fitHeight_(this) * zoom));
  if (video_ && width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  place();
}

bool CardVideo::event(QEvent* event) {
  // Shown in another window: the fit follows that one's height.
  if ((event->type() == QEvent::Show || event->type() == QEvent::ParentChange) && window() != window_) {
    // The filter moves along, so that resizes of the window left behind no longer count. Before
    // the first fit() there is no width to fit again.
    if (window_) window_->removeEventFilter(this);
    window_ = window();
    window_->installEventFilter(this);
    if (width_ > 0) fit(width_, zoom_);
  }
  return QWidget::event(event);
}

bool CardVideo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize && width_ > 0) fit(width_, zoom_);
  if (watched == video_ && event->type() == QEvent::Resize) hold();
  return QWidget::eventFilter(watched, event);
}

void CardVideo::hold() {
  // The picture, and under it from the start the room of the slider and
  // buttons the ready player shows: nothing below moves when it comes.
  const QWidget* picture = video_->picture();
  // With a picture 300 high and bars of 80, the card is 380 high before and after the player
  // comes.
  const int room = picture->height() + InlineVideo::barsHeight(picture->width());
  setFixedSize(video_->width(), std::max(video_->height(), room));
}

void CardVideo::place() {
  // Only an idle player is replaced: the poster is handed over when it is made.
  if (video_ && (video_->player() || video_->loading() || video_->error())) {
    video_->setSpace(width_, height_);  // it keeps its player and its state
    hold();
    return;
  }
  const QString path = path_;
  auto* fresh = new InlineVideo({.source = [path] { return pathOf(path); },
                                 .label = QStringLiteral("Video"),
                                 .width = width_,
                                 .height = height_,
                                 .poster = lastFrame_->poster(width_, posterHeight()),
                                 .labelColour = std::nullopt});
  delete video_;
  video_ = fresh;
  video_->setParent(this);
  video_->move(0, 0);
  video_->installEventFilter(this);
  // A child added to a card already on show stays hidden until it is shown itself.
  video_->show();
  hold();
}

}  // namespace kelvo
