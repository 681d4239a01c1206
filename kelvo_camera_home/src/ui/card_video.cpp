#include "ui/card_video.h"

#include "ui/last_frame.h"

#include "ui/inline_video.h"

#include <QVBoxLayout>

#include <cmath>

namespace kelvo {
namespace {

QCoro::Task<std::optional<QString>> pathOf(QString path) { co_return std::optional<QString>(path); }

}  // namespace

CardVideo::CardVideo(QString path, int fitHeight, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), fitHeight_(fitHeight), lastFrame_(new LastFrame(path_, this)) {
  setObjectName(QStringLiteral("CardVideo"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(lastFrame_, &LastFrame::changed, this, &CardVideo::place);
}

void CardVideo::fit(int width, double zoom) {
  const int height = int(std::lround(fitHeight_ * zoom));
  if (video_ && width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  place();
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
