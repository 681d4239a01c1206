#include "ui/inline_video.h"

#include "ui/black_page.h"
#include "ui/discard_widget.h"
#include "ui/tap_watch.h"
#include "ui/video_controls.h"
#include "ui/video_scrubber.h"
#include "ui/video_times.h"

#include "controls/control.h"
#include "services/video_length_hook.h"

#include "engine_binding.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "still_shown.h"
#include "text/plain_label.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

namespace kelvo {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr double kWideAspect = 1.7777777777777777;
constexpr double kRadius = 12;
constexpr microseconds kEndMargin = milliseconds(100);
constexpr int kScrubberHeight = 36;

double aspectOf(const VideoValue& value) { return value.aspectRatio > 0 ? value.aspectRatio : kWideAspect; }

void drawGlyph(QPainter& painter, const QRectF& area, const QString& glyph, int size, const QColor& colour) {
  painter.setFont(iconFont(size));
  painter.setPen(colour);
  painter.drawText(area, Qt::AlignCenter, glyph);
}

// The spinner: a quarter arc turning while shown.
void drawSpinner(QPainter& painter, const QPointF& centre, double radius, int phase) {
  QPen pen(Qt::white, 4);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -phase * 16 * 12,
                  90 * 16);
}

// The box before playback: the poster or a dark 16:9 box, with a spinner
// while preparing, else a play symbol. A tap calls onTap. It takes no mouse
// event itself: the press, the moves and the release all go on to the page
// under it, so a drag that begins here is ended by its release there.
class VideoBox final : public QWidget {
 public:
  VideoBox(std::optional<QPixmap> poster, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), poster_(std::move(poster)) {
    setCursor(Qt::PointingHandCursor);
    TapWatch::watch(this, std::move(onTap));
    setAccessibleName(QStringLiteral("Play"));
    spin_.setInterval(40);
    QObject::connect(&spin_, &QTimer::timeout, this, [this] {
      phase_ = (phase_ + 1) % 30;
      update();
    });
  }
  void setLoading(bool loading) {
    loading_ = loading;
    if (loading) spin_.start();
    else spin_.stop();
    update();
  }
  bool isLoading() const { return loading_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(rounded);
    const QPointF centre = QRectF(rect()).center();
    if (poster_) {
      painter.drawPixmap(rect(), *poster_);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, 110));
      painter.drawEllipse(centre, 32, 32);
    } else {
      painter.fillRect(rect(), QColor(0x1f, 0x1f, 0x1f));
    }
    if (loading_) drawSpinner(painter, centre, 18, phase_);
    else drawGlyph(painter, QRectF(centre.x() - 32, centre.y() - 32, 64, 64), QStringLiteral("play_circle"),
                   poster_ ? 40 : 56, Qt::white);
  }
 private:
  std::optional<QPixmap> poster_;
  QTimer spin_;
  bool loading_ = false;
  int phase_ = 0;
};

// The large translucent play symbol over a paused picture; takes no taps.
class PlayMark final : public QWidget {
 public:
  explicit PlayMark(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawGlyph(painter, QRectF(rect()), QStringLiteral("play_circle"), 64, QColor(255, 255, 255, 190));
  }
};

// Black with rounded corners.
class BlackPanel final : public QWidget {
 public:
  explicit BlackPanel(QWidget* parent, double radius = kRadius) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

 private:
  double radius_;
};

// Holds one child centred at an aspect ratio, as large as fits.
class AspectHolder final : public QWidget {
 public:
  explicit AspectHolder(QWidget* parent) : QWidget(parent) {}
  void hold(QWidget* child) {
    child_ = child;
    child->setParent(this);
    place();
  }
  void setAspect(double aspect) {
    aspect_ = aspect;
    place();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void place() {
    if (!child_) return;
    QSizeF size(width(), width() / aspect_);
    if (size.height() > height()) size = QSizeF(height() * aspect_, height());
    child_->setGeometry(int((width() - size.width()) / 2), int((height() - size.height()) / 2),
                        int(size.width()), int(size.height()));
  }
  QPointer<QWidget> child_;
  double aspect_ = kWideAspect;
};

// The full-screen page: the same player, borrowed; the inline control goes
// on in the same state when it closes. When the player goes first (the
// inline control went while this page is open, or the window closes), the
// page lets go of it and stays a black page with its app bar. A page built
// with no player is that from the start.
class FullScreenVideo final : public QWidget {
 public:
  FullScreenVideo(VideoPlayer* player, std::function<void()> onToggle)
      : player_(player), onToggle_(std::move(onToggle)) {
    QVBoxLayout* column = blackPageColumn(this);
    column->addWidget(new KelvoAppBar({.showHints = false,
                                       .title = QStringLiteral("Video"),
                                       .background = QColor(Qt::black),
                                       .foreground = QColor(Qt::white)},
                                      this));
    holder_ = new AspectHolder(this);
    column->addWidget(holder_, 1);
    if (!player_) return;
    view_ = player_->createView(holder_);
    if (onToggle_) TapWatch::watch(view_, onToggle_);
    holder_->hold(view_);
    scrubber_ = new VideoScrubber(player_, false, false, this);
    column->addWidget(scrubber_);
    controls_ = new VideoControls(this);
    column->addWidget(controls_);
    subscription_ = player_->subscribe([this] { changed(); });
    changed();
  }
  ~FullScreenVideo() override { letGo(); }

  // Stops using the player, which is about to go: no subscription, and
  // nothing left that would call it.
  void letGo() {
    if (!player_) return;
    player_->unsubscribe(subscription_);
    player_ = nullptr;
    delete view_;
    view_ = nullptr;
    delete scrubber_;
    scrubber_ = nullptr;
    delete controls_;
    controls_ = nullptr;
  }

 private:
  void changed() {
    const VideoValue value = player_->value();
    holder_->setAspect(aspectOf(value));
    VideoPlayer* player = player_;
    showPlayerValue(controls_, value,
                    {onToggle_,
                     [player] { player->setVolume(player->value().volume == 0 ? 1 : 0); },
                     [player] { (void)seekWithin(player, -5); },
                     [player] { (void)seekWithin(player, 5); },
                     {}});
  }

  VideoPlayer* player_;
  std::function<void()> onToggle_;
  AspectHolder* holder_;
  QWidget* view_ = nullptr;
  VideoScrubber* scrubber_ = nullptr;
  VideoControls* controls_ = nullptr;
  int subscription_ = 0;
};

}  // namespace

VideoSourceKind videoSourceKindOf(const QString& source) {
  if (source.startsWith(QLatin1String("blob:")) || source.startsWith(QLatin1String("http")))
    return VideoSourceKind::network;
  if (source.startsWith(QLatin1String("content:"))) return VideoSourceKind::content;
  return VideoSourceKind::file;
}

void showPlayerValue(VideoControls* controls, const VideoValue& value, const VideoActions& actions) {
  controls->setValues({value.playing, value.volume == 0, videoTimes(value), actions.onPlay, actions.onMute,
                       actions.onBack, actions.onForward, actions.onFullScreen});
}

InlineVideo::InlineVideo(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  rebuild();
}

InlineVideo::~InlineVideo() {
  if (fullScreenRoute_) {
    if (Navigator* navigator = fullScreenRoute_->navigator()) navigator->removeRoute(fullScreenRoute_);
  }
  // The widgets that borrow the player go before it.
  letGoOfPlayer();
  if (controller_) controller_->unsubscribe(subscription_);
  controller_.reset();
}

void InlineVideo::setSpace(int width, int height) {
  options_.width = width;
  options_.height = height;
  rebuild();
}

QWidget* InlineVideo::picture() const { return view_ ? view_ : box_; }

int InlineVideo::barsHeight(int width) { return kScrubberHeight + (VideoControls::wideAt(width, 5) ? 40 : 58); }

QCoro::Task<void> InlineVideo::start(bool play) {
  if (loading_) co_return;
  loading_ = true;
  error_.reset();
  rebuild();
  auto shown = stillShown(this);
  try {
    auto asked = options_.source();
    const std::optional<QString> source = co_await std::move(asked);
    if (!shown) co_return;
    if (!source) {
      loading_ = false;
      rebuild();
      co_return;
    }
    VideoPlaybackService* service = kelvo::service<VideoPlaybackService>();
    if (!service) throw VideoPlaybackError("there is no video player on this system");
    const VideoSourceKind kind = videoSourceKindOf(*source);
    std::unique_ptr<VideoPlayer> player = service->open(kind, *source);
    // A file's length comes from the media service's one probe, run beside
    // the opening: the player's own figure for a file that states none is
    // a guess short of its end, where the slider would stop.
    std::optional<QCoro::Task<std::optional<microseconds>>> measuring;
    if (kind == VideoSourceKind::file && VideoLengthHook::measure) measuring.emplace(VideoLengthHook::measure(*source));
    auto initialising = player->initialize();
    std::exception_ptr notOpened;
    try {
      co_await std::move(initialising);
    } catch (...) {
      notOpened = std::current_exception();
    }
    std::optional<microseconds> length;
    if (measuring) length = co_await std::move(*measuring);
    if (!shown) co_return;  // the new player goes with this frame
    if (notOpened) std::rethrow_exception(notOpened);
    if (length) player->useMeasuredLength(*length);
    if (controller_) {
      letGoOfPlayer();
      controller_->unsubscribe(subscription_);
    }
    subscription_ = player->subscribe([this] { changed(); });
    controller_ = std::move(player);
    settled_ = false;
    loading_ = false;
    rebuild();
    if (play) this->play();
  } catch (const std::exception& failure) {
    if (!shown) co_return;
    loading_ = false;
    error_ = QStringLiteral("Could not play it: ") + QString::fromUtf8(failure.what());
    rebuild();
  }
}

void InlineVideo::toggle() {
  if (!controller_) return;
  if (controller_->value().playing) controller_->pause();
  else play();
}

void InlineVideo::play() {
  if (!controller_) return;
  const VideoValue value = controller_->value();
  // A finished video plays again from the start. An unknown length never
  // counts as finished.
  if (const auto length = playerLength(value); length && value.position >= *length - kEndMargin)
    (void)controller_->seekTo(microseconds(0));
  settled_ = false;
  controller_->play();
}

void InlineVideo::seekBy(int seconds) {
  if (!controller_ || !controller_->value().initialized) return;
  (void)seekWithin(controller_.get(), seconds);
}

void InlineVideo::toggleMute() {
  if (!controller_) return;
  controller_->setVolume(controller_->value().volume == 0 ? 1 : 0);
}

QCoro::Task<void> InlineVideo::fullScreen() {
  if (!controller_ || fullScreenRoute_) co_return;
  Navigator* navigator = Navigator::of(this);
  if (!navigator) co_return;
  QPointer<InlineVideo> self(this);
  // Forward may build the page again later: it borrows the player this
  // control has then, and none once the control is gone.
  auto route = std::make_unique<PageRoute>([self] {
    auto* page = new FullScreenVideo(self ? self->controller_.get() : nullptr, [self] {
      if (self) self->toggle();
    });
    if (self) {
      std::erase_if(self->borrowers_, [](const QPointer<QWidget>& gone) { return !gone; });
      self->borrowers_.emplace_back(page);
    }
    return page;
  });
  fullScreenRoute_ = route.get();
  auto shown = stillShown(this);
  auto pushed = navigator->push(std::move(route));
  co_await std::move(pushed);
  if (!shown) co_return;
  fullScreenRoute_.clear();
}

void InlineVideo::changed() {
  settleAtEnd();
  rebuild();
}

void InlineVideo::settleAtEnd() {
  if (settled_ || !controller_) return;
  const VideoValue value = controller_->value();
  // The end is where the media ended, which for a file that states no
  // length may come before the measured one.
  if (!value.initialized || value.duration <= kEndMargin || value.playing) return;
  if (!value.ended && value.position < value.duration) return;
  settled_ = true;
  controller_->pause();
  (void)controller_->seekTo(value.duration - kEndMargin);
}

void InlineVideo::letGoOfPlayer() {
  for (const QPointer<QWidget>& page : borrowers_)
    if (page) static_cast<FullScreenVideo*>(page.data())->letGo();
  borrowers_.clear();
  dropReady();
}

void InlineVideo::dropReady() {
  delete ready_;  // its children borrow the player
  ready_ = nullptr;
  view_ = nullptr;
  playMark_ = nullptr;
  scrubber_ = nullptr;
  controls_ = nullptr;
}

void InlineVideo::buildReady() {
  ready_ = new BlackPanel(this);
  view_ = controller_->createView(ready_);
  TapWatch::watch(view_, [this] { toggle(); });
  view_->setCursor(Qt::PointingHandCursor);
  playMark_ = new PlayMark(ready_);
  scrubber_ = new VideoScrubber(controller_.get(), false, false, ready_);
  controls_ = new VideoControls(ready_);
  ready_->show();
}

void InlineVideo::rebuild() {
  if (controller_ && controller_->value().initialized) {
    discardWidget(box_);
    box_ = nullptr;
    discardWidget(label_);
    label_ = nullptr;
    if (!ready_) buildReady();
    const VideoValue value = controller_->value();
    const double aspect = aspectOf(value);
    int width = options_.width;
    int pictureHeight = int(width / aspect);
    // Held by the height: as high as that allows, as a poster fitted there is.
    if (const double fitted = (options_.height - 120) * aspect; fitted > 0 && fitted < width) {
      width = int(fitted);
      pictureHeight = options_.height - 120;
    }
    QPointer<InlineVideo> self(this);
    showPlayerValue(controls_, value,
                    {[this] { toggle(); }, [this] { toggleMute(); }, [this] { seekBy(-5); }, [this] { seekBy(5); },
                     [self] {
                       if (self) (void)self->fullScreen();
                     }});
    controls_->resize(width, controls_->height());
    const int controlsHeight = barsHeight(width) - kScrubberHeight;
    view_->setGeometry(0, 0, width, pictureHeight);
    playMark_->setGeometry(0, 0, width, pictureHeight);
    playMark_->setVisible(!value.playing);
    scrubber_->setGeometry(0, pictureHeight, width, kScrubberHeight);
    controls_->setGeometry(0, pictureHeight + kScrubberHeight, width, controlsHeight);
    ready_->setGeometry(0, 0, width, pictureHeight + barsHeight(width));
    setFixedSize(width, ready_->height());
    return;
  }

  dropReady();
  if (!box_) {
    QPointer<InlineVideo> self(this);
    box_ = new VideoBox(options_.poster, [self] {
      if (self) (void)self->start();
    }, this);
    box_->show();
  }
  static_cast<VideoBox*>(box_)->setLoading(loading_);
  // A poster takes its own shape (within the width); the dark box is 16:9.
  QSize boxSize(options_.width, int(options_.width / kWideAspect));
  if (options_.poster && !options_.poster->isNull()) {
    boxSize = options_.poster->size();
    if (boxSize.width() > options_.width)
      boxSize = boxSize.scaled(QSize(options_.width, boxSize.height()), Qt::KeepAspectRatio);
  }
  const int width = boxSize.width();
  const int boxHeight = boxSize.height();
  box_->setGeometry(0, 0, width, boxHeight);

  QString text;
  ThemeColour colour(&ColorScheme::onSurface);
  if (error_) {
    text = *error_;
    colour = &ColorScheme::error;
  } else if (!options_.poster && !options_.label.isEmpty()) {
    text = options_.label;
    if (options_.labelColour) colour = *options_.labelColour;
  }
  if (text.isEmpty()) {
    discardWidget(label_);
    label_ = nullptr;
    setFixedSize(width, boxHeight);
    return;
  }
  if (!label_) {
    label_ = plainLabel(this);
    label_->setObjectName(QStringLiteral("videoLabel"));
    label_->show();
  }
  auto* label = static_cast<QLabel*>(label_);
  label->setText(text);
  colourText(label, colour);
  QFont font = label->font();
  font.setPixelSize(12);
  label->setFont(font);
  label->setGeometry(0, boxHeight + 4, width, 18);
  setFixedSize(width, boxHeight + 22);
}

}  // namespace kelvo
