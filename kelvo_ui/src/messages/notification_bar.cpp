#include "notification_bar.h"

#include "controls/control.h"
#include "controls/pop_button.h"
#include "icon_button.h"
#include "kit_style.h"
#include "overlay_host.h"
#include "text/plain_label.h"
#include "theme_controller.h"
#include "ticker.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace kelvo {

namespace {

constexpr int kTick = 250;
constexpr int kAppBarHeight = 56;
constexpr int kElevation = 8;

// The seconds shown: the time left rounded up to whole seconds.
int secondsOf(int millisecondsLeft) { return static_cast<int>(std::ceil(millisecondsLeft / 1000.0)); }

// The banner's colours: the inverse of the page's, read from the theme in
// force whenever they are used.
QColor bannerBackground(const ThemeData& theme) {
  const ColorScheme& s = theme.scheme;
  return s.inverseSurface.isValid() ? s.inverseSurface : s.onSurface;
}

ThemeColour bannerForeground() {
  return ThemeColour([](const ThemeData& theme) {
    const ColorScheme& s = theme.scheme;
    return s.onInverseSurface.isValid() ? s.onInverseSurface : s.surface;
  });
}

class Countdown final : public QWidget {
 public:
  Countdown(int duration, std::function<void()> onDone, QWidget* parent)
      : QWidget(parent), left_(duration), onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("Countdown"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    toggle_ = new IconButton(QStringLiteral("pause"), QStringLiteral("Pause the countdown"), this);
    followColour(toggle_, QStringLiteral("foreground"), bannerForeground(),
                 [toggle = toggle_](const QColor& c) { toggle->setForeground(c); });
    toggle_->setButtonSize(32);
    toggle_->setGlyphSize(18);
    label_ = plainLabel(this);
    colourText(label_, bannerForeground());
    label_->setFont(themeOf(this).text.labelLarge.font());
    row->addWidget(toggle_);
    row->addWidget(label_);
    ticker_ = Ticker::create(this);
    connect(ticker_, &Ticker::tick, this, [this] { step(); });
    connect(toggle_, &QAbstractButton::clicked, this, [this] { flip(); });
    refresh();
    run();
  }

 private:
  void run() {
    ticker_->stop();
    ticker_->start(kTick);
  }

  void step() {
    const int next = left_ - kTick;
    if (next > 0) {
      left_ = next;
      refresh();
      return;
    }
    ticker_->stop();
    onDone_();
  }

  void flip() {
    paused_ = !paused_;
    if (paused_) ticker_->stop();
    else run();
    refresh();
  }

  void refresh() {
    const int n = secondsOf(left_);
    label_->setText(QStringLiteral("%1s").arg(n));
    const QString spoken = QStringLiteral("%1 seconds left").arg(n);
    label_->setAccessibleName(paused_ ? QStringLiteral("Paused, ") + spoken : spoken);
    toggle_->setGlyph(paused_ ? QStringLiteral("play_arrow") : QStringLiteral("pause"));
    toggle_->setToolTip(paused_ ? QStringLiteral("Resume the countdown") : QStringLiteral("Pause the countdown"));
    toggle_->setAccessibleName(toggle_->toolTip());
  }

  int left_;
  bool paused_ = false;
  std::function<void()> onDone_;
  Ticker* ticker_;
  IconButton* toggle_;
  QLabel* label_;
};

class OverlayBanner final : public OverlayEntry {
 public:
  OverlayBanner(const QString& text, const NotificationBar::Options& options, std::function<void()> onDone) {
    setObjectName(QStringLiteral("NotificationBanner"));
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12 + kElevation, 4, 4 + kElevation, 4 + kElevation);
    row->setSpacing(8);
    auto* label = plainLabel(text, this);
    label->setObjectName(QStringLiteral("BannerText"));
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    colourText(label, bannerForeground());
    label->setFont(themeOf(this).text.bodyMedium.font());
    row->addWidget(label, 1);
    if (!options.sticky) {
      row->addWidget(new Countdown(static_cast<int>(NotificationBar::timeFor(text).count()), onDone, this));
    }
    auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    dismiss->setObjectName(QStringLiteral("Dismiss"));
    setButtonKind(dismiss, ButtonKind::Text);
    followColour(dismiss, QStringLiteral("foreground"), bannerForeground(),
                 [dismiss](const QColor& c) { setButtonForeground(dismiss, c); });
    row->addWidget(dismiss);
    const auto onDismissed = options.onDismissed;
    connect(dismiss, &QPushButton::clicked, this, [onDone, onDismissed] {
      onDone();
      if (onDismissed) onDismissed();
    });
    if (options.action) {
      const auto handler = options.action->handler;
      auto* action = new PopButton({.label = options.action->label,
                                    .onPressed =
                                        [onDone, handler] {
                                          onDone();
                                          if (handler) handler();
                                        },
                                    .compact = true},
                                   this);
      action->setObjectName(QStringLiteral("BannerAction"));
      row->addWidget(action);
    }
  }

  QRect placement(const QRect& area) const override {
    // Full width, its top 56 under the top of the window (under the app bar).
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(area.width())
                                                     : layout()->totalSizeHint().height();
    return QRect(area.left(), area.top() + kAppBarHeight, area.width(), height);
  }

 protected:
  // Announced to assistive technology when it appears (a live region).
  void showEvent(QShowEvent* event) override {
    OverlayEntry::showEvent(event);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kElevation, 0, -kElevation, -kElevation);
    for (int i = kElevation; i >= 1; --i) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, 6));
      painter.drawRoundedRect(box.adjusted(-i / 2.0, 0, i / 2.0, i), 4 + i / 2.0, 4 + i / 2.0);
    }
    painter.setBrush(bannerBackground(themeOf(this)));
    painter.drawRoundedRect(box, 4, 4);
  }
};

QPointer<OverlayBanner>& currentBannerSlot() {
  static QPointer<OverlayBanner> banner;
  return banner;
}

std::optional<QString>& currentTextSlot() {
  static std::optional<QString> text;
  return text;
}

// A sticky message that waits its turn: one a later message replaced
// before it was dismissed.
struct Waiting {
  QPointer<const QWidget> context;
  QPointer<QWidget> window;  // the window of its overlay host, when the context has gone
  QString text;
  NotificationBar::Options options;
};

std::deque<Waiting>& waitingSlot() {
  static std::deque<Waiting> waiting;
  return waiting;
}

// What the showing banner was made of when it is sticky, to bring it back
// once a later message that replaced it has gone.
std::optional<Waiting>& currentStickySlot() {
  static std::optional<Waiting> sticky;
  return sticky;
}

bool showing() {
  OverlayBanner* banner = currentBannerSlot();
  return banner != nullptr && banner->mounted();
}

void insertBanner(const QWidget* context, OverlayHost* host, const QString& text, const NotificationBar::Options& options);

// Shows the first waiting message whose window is still there.
void showNext() {
  std::deque<Waiting>& waiting = waitingSlot();
  while (!waiting.empty() && !showing()) {
    Waiting next = std::move(waiting.front());
    waiting.pop_front();
    const QWidget* context = next.context ? next.context.data() : next.window.data();
    OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
    if (host != nullptr) insertBanner(context, host, next.text, next.options);
  }
}

void insertBanner(const QWidget* context, OverlayHost* host, const QString& text, const NotificationBar::Options& options) {
  // Each banner's own dismiss: removes that banner, and clears the current
  // one only when it still is this banner; a message that waited comes next.
  auto self = std::make_shared<QPointer<OverlayBanner>>();
  auto dismiss = [self] {
    OverlayBanner* banner = *self;
    if (banner == nullptr || !banner->mounted()) return;
    banner->remove();
    if (currentBannerSlot() == banner) {
      currentBannerSlot() = nullptr;
      currentTextSlot().reset();
      currentStickySlot().reset();
      showNext();
    }
  };
  auto* banner = new OverlayBanner(text, options, dismiss);
  *self = banner;
  currentBannerSlot() = banner;
  currentTextSlot() = text;
  if (options.sticky) currentStickySlot() = Waiting{context, host->window(), text, options};
  else currentStickySlot().reset();
  host->insert(banner);
}

}  // namespace

std::chrono::milliseconds NotificationBar::timeFor(const QString& text) {
  const qint64 ms = std::clamp<qint64>(100 * static_cast<qint64>(text.size()), 1000, 4000);
  return std::chrono::milliseconds(ms);
}

QWidget* NotificationBar::currentBanner() { return showing() ? currentBannerSlot().data() : nullptr; }

std::optional<QString> NotificationBar::currentText() { return currentBanner() != nullptr ? currentTextSlot() : std::nullopt; }

void NotificationBar::show(const QWidget* context, const QString& text) { show(context, text, Options{}); }

// A sticky message is never lost: a later message shows at once, as ever,
// and the sticky banner it replaced waits to come back once the later one
// has gone; several wait their turn, the latest replaced first. The same
// sticky text shown again while it waits is joined with it.
void NotificationBar::show(const QWidget* context, const QString& text, Options options) {
  OverlayHost* host = OverlayHost::of(context);
  if (host == nullptr) return;
  if (currentTextSlot() == text && showing() && !options.action) return;
  std::deque<Waiting>& waiting = waitingSlot();
  std::erase_if(waiting, [&](const Waiting& w) {
    return (!w.context && !w.window) || (options.sticky && w.text == text);  // its window has gone, or shown now
  });
  std::optional<Waiting>& sticky = currentStickySlot();
  if (showing() && sticky) waiting.push_front(std::move(*sticky));
  sticky.reset();
  QPointer<OverlayBanner>& current = currentBannerSlot();
  if (current) current->remove();
  current = nullptr;
  insertBanner(context, host, text, options);
}

}  // namespace kelvo
