#include "ui/card_video.h"

#include "ui/last_frame.h"

#include "ui/inline_video.h"

#include <QEvent>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {
namespace {

QCoro::Task<std::optional<QString>> pathOf(QString path) { co_return std::optional<QString>(path); }

}  // namespace

CardVideo::CardVideo(QString path, FitHeight fitHeight, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), fitHeight_(std::move(fitHeight)), lastFrame_(new LastFrame(path_, this)) {
  setObjectName(QStringLiteral("CardVideo"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(lastFrame_, &LastFrame::changed, this, &CardVideo::place);
}

void CardVideo::fit(int width, double zoom) {
  zoom_ = zoom;
  const int height = int(std::lround(fitHeight_(this) * zoom));
  if (video_ && width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  place();
}

bool CardVideo::event(QEvent* event) {
  // Shown in another window: the fit follows that one's height.
  if ((event->type() == QEvent::Show || event->type() == QEvent::ParentChange) && window() != window_) {
    if (window_) window_->removeEventFilter(this);
    window_ = window();
    window_->installEventFilter(this);
    if (width_ > 0) fit(width_, zoom_);
  }
  return QWidget::event(event);
}

bool CardVideo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize && width_ > 0) fit(width_, zoom_);
  return QWidget::eventFilter(watched, event);
}

void CardVideo::place() {
  if (video_ && (video_->player() || video_->loading() || video_->error())) {
    video_->setSpace(width_, height_);  // it keeps its player and its state
    return;
  }
  const QString path = path_;
  auto* fresh = new InlineVideo({.source = [path] { return pathOf(path); },
                                 .label = QStringLiteral("Video"),
                                 .width = width_,
                                 .height = height_,
                                 .poster = lastFrame_->poster(width_, posterHeight()),
                                 .labelColour = std::nullopt});
  if (video_) {
    delete layout()->replaceWidget(video_, fresh);
    delete video_;
  } else {
    layout()->addWidget(fresh);
  }
  video_ = fresh;
}

}  // namespace kelvo
