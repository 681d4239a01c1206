#include "ui/audio_preview.h"

#include "text/plain_label.h"
#include "ui/tinted_box.h"

#include "ui/video_times.h"

#include "kelvo/audio_playback/audio_playback_service.h"

#include "background.h"
#include "controls/control.h"
#include "debug_log.h"
#include "engine_binding.h"
#include "icon_button.h"
#include "messages/failure_text.h"
#include "still_shown.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace kelvo {
namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// A round button filled with the primary colour, its glyph in the
// on-primary colour.
class FilledIconButton final : public IconButton {
 public:
  FilledIconButton(const QString& glyph, const QString& tooltip, QWidget* parent) : IconButton(glyph, tooltip, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& scheme = themeOf(this).scheme;
    QColor fill = scheme.primary;
    QColor ink = scheme.onPrimary;
    if (!isEnabled()) {
      fill = scheme.onSurface;
      fill.setAlphaF(0.12f);
      ink = scheme.onSurface;
      ink.setAlphaF(0.38f);
    } else if (isDown()) {
      fill = fill.darker(110);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(ink);
    painter.setFont(iconFont(std::max(12, width() * 5 / 8)));
    painter.drawText(rect(), Qt::AlignCenter, glyph());
  }
};

QString clock(milliseconds time) { return videoClock(duration_cast<microseconds>(time)); }

}  // namespace

AudioPreview::AudioPreview(QString path, QWidget* parent) : QWidget(parent), path_(std::move(path)) {
  setObjectName(QStringLiteral("AudioPreview"));
  const auto& theme = themeOf(this);
  auto* box = tintedBox(QStringLiteral("AudioPreviewBox"), &ColorScheme::secondaryContainer);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(10, 30, 12, 8);  // the card's size tag sits over the top left, clear of the button
  row->setSpacing(10);
  button_ = new FilledIconButton(QStringLiteral("play_arrow"), QStringLiteral("Play"), box);
  button_->setButtonSize(32);
  connect(button_, &QAbstractButton::clicked, this, &AudioPreview::toggle);
  row->addWidget(button_, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  slider_ = new QSlider(Qt::Horizontal, box);
  slider_->setObjectName(QStringLiteral("AudioPreviewSlider"));
  connect(slider_, &QSlider::valueChanged, this, [this](int millis) {
    if (!showing_) seek(millis);
  });
  column->addWidget(slider_);
  times_ = plainLabel(box);
  times_->setObjectName(QStringLiteral("AudioPreviewTimes"));
  times_->setWordWrap(true);  // a reason why it cannot play is read whole
  styleLabel(times_, theme.text.bodySmall, &ColorScheme::onSecondaryContainer);
  column->addWidget(times_);
  row->addLayout(column, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box);
  refresh();
  startLogged(load(this, path_), "sound preview");
}

// Subscriptions end and the player goes with the preview.
AudioPreview::~AudioPreview() {
  if (player_)
    for (const int id : subscriptions_) player_->unsubscribe(id);
  subscriptions_.clear();
  player_.reset();
}

// The player is the coroutine's own until it has loaded, so a preview that
// goes meanwhile never frees it under its loading.
QCoro::Task<void> AudioPreview::load(AudioPreview* self, QString path) {
  AudioPlaybackService* service = kelvo::service<AudioPlaybackService>();
  if (!service) {
    self->loading_ = false;
    co_return;
  }
  auto shown = stillShown(self);
  std::unique_ptr<AudioPlayer> player = service->open(path);
  try {
    auto loading = player->initialize();
    co_await std::move(loading);
  } catch (const std::exception& error) {
    debugLog("sound preview", error);
    if (!shown) co_return;
    // The card says why it cannot play, where its times would stand.
    self->loading_ = false;
    self->problem_ = failureText(error);
    self->refresh();
    co_return;
  }
  if (!shown) co_return;
  self->loading_ = false;
  self->player_ = std::move(player);
  // Everything the player reports arrives here, on this thread.
  self->subscriptions_.push_back(self->player_->subscribe([self] { self->heard(); }));
  self->ready_ = true;
  self->heard();
}

void AudioPreview::heard() {
  const AudioValue value = player_->value();
  playing_ = value.playing;
  duration_ = duration_cast<milliseconds>(value.duration);
  // The end of the sound takes the preview back to its start.
  if (value.ended && !ended_) position_ = milliseconds(0);
  else if (!value.ended) position_ = duration_cast<milliseconds>(value.position);
  ended_ = value.ended;
  refresh();
}

void AudioPreview::refresh() {
  const bool known = duration_.count() > 0;
  showing_ = true;
  slider_->setEnabled(known);
  slider_->setRange(0, known ? int(std::min<long long>(duration_.count(), INT_MAX)) : 1);
  // A drag in progress keeps the handle where the finger is.
  if (!slider_->isSliderDown())
    slider_->setValue(known ? int(std::clamp<long long>(position_.count(), 0, slider_->maximum())) : 0);
  showing_ = false;
  button_->setEnabled(ready_);  // nothing to play before the file has loaded
  button_->setGlyph(playing_ ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
  const QString tip = playing_ ? QStringLiteral("Pause") : QStringLiteral("Play");
  button_->setToolTip(tip);
  button_->setAccessibleName(tip);
  times_->setText(problem_ ? QStringLiteral("Could not play it: ") + *problem_
                           : QStringLiteral("Recording · ") + clock(position_) + QStringLiteral(" / ") + clock(duration_));
}

void AudioPreview::toggle() {
  if (!player_ || !ready_) return;
  if (playing_) {
    player_->pause();
    return;
  }
  // After the end the preview stands at the start: play from there.
  if (player_->value().ended) (void)player_->seekTo(microseconds(0));
  player_->play();
}

void AudioPreview::seek(int millis) {
  if (!player_ || !ready_) return;
  position_ = milliseconds(millis);
  (void)player_->seekTo(duration_cast<microseconds>(position_));
}

}  // namespace kelvo
