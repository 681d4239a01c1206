/*
 * Shows a progress dialog over running work and takes it down again. open() pushes the dialog's
 * route and returns a guarded handle at once, and close() takes that handle, ends the route if it
 * is still open and waits until it is gone. In between, each changed() signal makes WorkContent
 * read the current WorkStage again and update its stage text, bar and line. While there is no
 * stage, the title stands in its place and the bar shows its moving stretch.
 */
#include "working_dialog.h"

#include "dialogs/dialog_frame.h"
#include "navigation/routes.h"
#include "navigator.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {

namespace {

// A bar 8 high with round ends: the fraction, or a moving stretch while
// there is none.
class WorkBar final : public QWidget {
 public:
  WorkBar() {
    setFixedHeight(8);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
      // One pass takes about 84 ticks of 16 ms, roughly 1.3 seconds, and fmod brings the phase
      // back below 1.
      phase_ = std::fmod(phase_ + 0.012, 1.0);
      update();
    });
  }
  void setFraction(std::optional<double> fraction) {
    fraction_ = fraction;
    // The timer runs only while there is no fraction. The constructor leaves it stopped, so the
    // first call without a fraction sets the bar moving.
    if (fraction_) timer_.stop();
    else if (!timer_.isActive()) timer_.start();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& s = themeOf(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surfaceVariant);
    const QRectF track(rect());
    painter.drawRoundedRect(track, 4, 4);
    painter.setBrush(s.primary);
    if (fraction_) {
      const double f = std::clamp(*fraction_, 0.0, 1.0);
      if (f > 0) painter.drawRoundedRect(QRectF(0, 0, track.width() * f, track.height()), 4, 4);
    } else {
      const double w = track.width() * 0.3;
      // The stretch enters from outside the left end and leaves past the right. On a track 300
      // wide it is 90 wide and its left edge runs from -90 towards 300, which is why the track
      // clips it.
      const double left = (track.width() + w) * phase_ - w;
      painter.setClipRect(track);
      painter.drawRoundedRect(QRectF(left, 0, w, track.height()), 4, 4);
    }
  }

 private:
  QTimer timer_;
  std::optional<double> fraction_;
  double phase_ = 0;
};

class WorkContent final : public QWidget {
 public:
  WorkContent(QString title, QString detail, WorkProgress* progress)
      : title_(std::move(title)), detail_(std::move(detail)), progress_(progress) {
    const ThemeData& theme = themeOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stage_ = plainLabel();
    stage_->setObjectName(QStringLiteral("Stage"));
    stage_->setWordWrap(true);
    stage_->setFont(theme.text.titleMedium.font());
    column->addWidget(stage_);
    column->addSpacing(16);
    bar_ = new WorkBar;
    column->addWidget(bar_);
    column->addSpacing(8);
    line_ = plainLabel();
    line_->setObjectName(QStringLiteral("Progress"));
    line_->setFont(theme.text.bodySmall.font());
    column->addWidget(line_);
    if (progress_ != nullptr) connect(progress_, &WorkProgress::changed, this, &WorkContent::refresh);
    // The first fill is done by hand, since the job may have reported before this dialog began to
    // listen.
    refresh();
  }

 private:
  void refresh() {
    // progress_ is a QPointer, so a WorkProgress that was never given or has since been destroyed
    // counts as no progress.
    const std::optional<WorkStage> value = progress_ ? progress_->value() : std::nullopt;
    stage_->setText(value ? value->stage : title_);
    bar_->setFraction(value ? std::optional<double>(value->fraction) : std::nullopt);
    line_->setText(workProgressLine(value, detail_));
  }

  QString title_;
  QString detail_;
  QPointer<WorkProgress> progress_;
  QLabel* stage_;
  WorkBar* bar_;
  QLabel* line_;
};

}  // namespace

QString workProgressLine(const std::optional<WorkStage>& progress, const QString& detail) {
  if (!progress) return {};
  // Rounds down, so 0.999 still shows 99%. The small addend makes up for binary fractions: 0.29 *
  // 100 comes out just under 29 and would otherwise show 28%.
  const int percent = static_cast<int>(std::floor(std::clamp(progress->fraction, 0.0, 1.0) * 100 + 1e-9));
  QString line = QString::number(percent) + QStringLiteral("%");
  if (!detail.isEmpty()) line += QStringLiteral(" \u00B7 ") + detail;
  return line;
}

namespace working {

QPointer<Route> open(const QWidget* context, const QString& title, const QString& detail, WorkProgress* progress) {
  Navigator* navigator = context != nullptr ? Navigator::of(context, true) : nullptr;
  // Without a context or a navigator the handle is null, which close() accepts and returns from at
  // once.
  if (navigator == nullptr) return {};
  // The builder holds a guarded pointer, so it passes on null if the progress object is gone by
  // the time it runs.
  QPointer<WorkProgress> watched(progress);
  auto route = std::make_unique<DialogRoute>(
      [title, detail, watched] {
        KelvoDialogFrame::Parts parts;
        parts.content = new WorkContent(title, detail, watched.data());
        return new KelvoDialogFrame(std::move(parts));
      },
      false);
  // Taken before the push, because moving the route away leaves the unique_ptr empty.
  QPointer<Route> handle(route.get());
  (void)navigator->push(std::move(route));
  return handle;
}

QCoro::Task<void> close(QPointer<Route> dialog) {
  if (dialog == nullptr) co_return;
  Route* route = dialog.data();
  if (!route->isDone()) {
    Navigator* navigator = route->navigator();
    // pop() takes the topmost route, so it fits only while the dialog is current. With another
    // route above it, the dialog is taken out by itself and the other one stays.
    if (navigator != nullptr && route->isCurrent()) navigator->pop();
    else if (navigator != nullptr) navigator->removeRoute(route);
  }
  // Checked again because ending the route may have destroyed it, in which case there is nothing
  // left to wait for.
  if (dialog != nullptr) {
    auto gone = dialog->popped();
    co_await std::move(gone);
  }
}

}  // namespace working

}  // namespace kelvo
