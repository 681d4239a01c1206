/*
 * Builds and lays out a video's button row from the value given to setValues. When the full-screen
 * handler appears or goes away, and on a resize, relayout throws the widgets away and makes new
 * ones; other changes only refresh symbols, tooltips and the time. A button's object name is its
 * key: lookOf turns it into a symbol and tooltip, press into the callback to run. The row holds no
 * player state of its own, so a click shows no effect here until the owner passes new values.
 */
#include "ui/video_controls.h"

#include "icon_button.h"

#include <QPainter>

#include <algorithm>

namespace kelvo {
namespace {

// Buttons are squares of this side; with the time line's height it gives the two heights of
// sizeHint, 40 when wide and 18 + 40 = 58 when narrow.
constexpr int kButton = 40;
constexpr int kTimeLine = 18;

// One line of white 12-high text that fades at its end instead of wrapping.
class FadingTime final : public QWidget {
 public:
  explicit FadingTime(QWidget* parent) : QWidget(parent) {}
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The text is only painted, so assistive tools can read it just through this name.
    setAccessibleName(text_);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const int needed = QFontMetrics(font).horizontalAdvance(text_);
    if (needed > width()) {
      // The last 24 pixels run from white to transparent: at a width of 100 the text is solid up
      // to 76 and gone at 100. Under 24 the fade starts at 0.
      QLinearGradient fade(QPointF(std::max(0, width() - 24), 0), QPointF(width(), 0));
      fade.setColorAt(0, Qt::white);
      fade.setColorAt(1, QColor(255, 255, 255, 0));
      painter.setPen(QPen(QBrush(fade), 1));
    } else {
      painter.setPen(Qt::white);
    }
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
  }

 private:
  QString text_;
};

const QString kBack = QStringLiteral("Back 5 seconds");
const QString kForward = QStringLiteral("Forward 5 seconds");
const QString kFullScreen = QStringLiteral("Full screen");

}  // namespace

VideoControls::VideoControls(QWidget* parent) : QWidget(parent) {}

// The 96 is the room left for the time: four buttons need 256, five need 296.
bool VideoControls::wideAt(int width, int buttons) { return width >= buttons * kButton + 96; }

std::vector<QString> VideoControls::narrowPick(int width, bool fullScreen) {
  // Importance: play, full screen, mute, back, forward.
  std::vector<QString> importance = {QStringLiteral("play"), QStringLiteral("full"), QStringLiteral("mute"),
                                     QStringLiteral("back"), QStringLiteral("forward")};
  // Dropped before the cut, so that a missing full-screen button does not take a place from the
  // next one in line.
  if (!fullScreen) std::erase(importance, QStringLiteral("full"));
  // At 130 wide there is room for 130 / 40 = 3: play, full and mute are picked, then shown as
  // play, mute, full. Below 40 the result is empty.
  const std::size_t room = std::size_t(std::max(0, width / kButton));
  importance.resize(std::min(room, importance.size()));
  std::vector<QString> shown;
  for (const QString& name : {QStringLiteral("back"), QStringLiteral("play"), QStringLiteral("forward"),
                              QStringLiteral("mute"), QStringLiteral("full")})
    if (std::find(importance.begin(), importance.end(), name) != importance.end()) shown.push_back(name);
  return shown;
}

void VideoControls::setValues(Values values) {
  // On the first call time_ is still null, which forces the layout that creates the widgets. A
  // handler replaced by another one keeps the buttons.
  const bool sameButtons = bool(values.onFullScreen) == bool(values_.onFullScreen) && time_;
  values_ = std::move(values);
  if (!sameButtons) {
    relayout();
    return;
  }
  // The same buttons: only their symbols, tooltips and the time change.
  for (IconButton* button : buttons_) {
    const QString name = button->objectName();
    const ButtonLook look = lookOf(name);
    button->setGlyph(look.glyph);
    button->setToolTip(look.tooltip);
    button->setAccessibleName(look.tooltip);
  }
  // The cast holds because relayout is the one place that sets time_, and it stores a FadingTime
  // there.
  static_cast<FadingTime*>(time_)->setText(values_.times);
}

VideoControls::ButtonLook VideoControls::lookOf(const QString& name) const {
  if (name == QLatin1String("back")) return {QStringLiteral("replay_5"), kBack};
  if (name == QLatin1String("forward")) return {QStringLiteral("forward_5"), kForward};
  if (name == QLatin1String("full")) return {QStringLiteral("fullscreen"), kFullScreen};
  if (name == QLatin1String("mute"))
    return values_.muted ? ButtonLook{QStringLiteral("volume_off"), QStringLiteral("Sound on")}
                         : ButtonLook{QStringLiteral("volume_up"), QStringLiteral("Mute")};
  // Play is the fallback for a name not matched above, here as in press.
  return values_.playing ? ButtonLook{QStringLiteral("pause"), QStringLiteral("Pause")}
                         : ButtonLook{QStringLiteral("play_arrow"), QStringLiteral("Play")};
}

void VideoControls::press(const QString& name) const {
  const std::function<void()>* action = name == QLatin1String("back")      ? &values_.onBack
                                        : name == QLatin1String("forward") ? &values_.onForward
                                        : name == QLatin1String("full")    ? &values_.onFullScreen
                                        : name == QLatin1String("mute")    ? &values_.onMute
                                                                           : &values_.onPlay;
  // An empty callback makes the click do nothing.
  if (*action) (*action)();
}

QStringList VideoControls::buttonsShown() const {
  QStringList tips;
  for (IconButton* button : buttons_) tips << button->toolTip();
  return tips;
}

QSize VideoControls::sizeHint() const { return {320, wide_ ? kButton : kTimeLine + kButton}; }

void VideoControls::resizeEvent(QResizeEvent*) { relayout(); }

void VideoControls::relayout() {
  for (IconButton* button : buttons_) {
    button->hide();
    // Deleted later, not now: a click's callback may call setValues and so end up here while that
    // button is still handling its signal. Hidden first, since the old widgets stay children until
    // then.
    button->deleteLater();
  }
  buttons_.clear();
  if (time_) {
    time_->hide();
    time_->deleteLater();
  }

  const bool full = bool(values_.onFullScreen);
  const int count = full ? 5 : 4;
  auto make = [&](const QString& name) {
    const ButtonLook look = lookOf(name);
    auto* button = new IconButton(look.glyph, look.tooltip, this);
    button->setObjectName(name);
    button->setForeground(Qt::white);
    button->setAccessibleName(look.tooltip);
    // Binds the name, not the callback: press reads values_ at the click, so setValues can swap
    // the callbacks without connecting again.
    connect(button, &QAbstractButton::clicked, this, [this, name] { press(name); });
    button->show();
    buttons_.push_back(button);
    return button;
  };

  wide_ = wideAt(width(), count);
  auto* time = new FadingTime(this);
  time->setText(values_.times);
  time_ = time;
  if (wide_) {
    setMinimumHeight(kButton);
    int x = 0;
    for (const QString& name : {QStringLiteral("back"), QStringLiteral("play"), QStringLiteral("forward")}) {
      make(name)->setGeometry(x, 0, kButton, kButton);
      x += kButton;
    }
    // Mute and, if given, full screen stand at the right end and the time takes what is left. At
    // 320 with five buttons the time starts at 128 and is 112 wide, mute is at 240 and full screen
    // at 280.
    const int after = (count - 3) * kButton;
    time_->setGeometry(x + 8, 0, std::max(0, width() - x - after - 8), kButton);
    x = width() - after;
    make(QStringLiteral("mute"))->setGeometry(x, 0, kButton, kButton);
    if (full) make(QStringLiteral("full"))->setGeometry(x + kButton, 0, kButton, kButton);
  } else {
    setMinimumHeight(kTimeLine + kButton);
    time_->setGeometry(8, 0, std::max(0, width() - 16), kTimeLine);
    const std::vector<QString> shown = narrowPick(width(), full);
    const int n = int(shown.size());
    for (int i = 0; i < n; ++i) {
      // Spread evenly: each button centred in its share of the width.
      const int centre = (2 * i + 1) * width() / (2 * std::max(1, n));
      make(shown[std::size_t(i)])->setGeometry(centre - kButton / 2, kTimeLine, kButton, kButton);
    }
  }
  time_->show();
  // The size hint depends on wide_, so the parent's layout has to ask for it again.
  updateGeometry();
}

}  // namespace kelvo
