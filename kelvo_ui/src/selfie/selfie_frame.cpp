/*
 * Lays a painted band and an animated ring over a child widget and narrows the child's margins to
 * fit inside. State changes on the frame go through rebuild, which updates the hold on the system
 * bar, places both layers and signals when the content's metrics change. The band keeps its
 * picture as an image because the ring above it repaints with its clock. Holds in the process
 * share one counter, and platform requests are sent from the event loop, so quick changes collapse
 * into the latest.
 */
#include "selfie/selfie_frame.h"

#include "desktop_settings.h"
#include "electric_hole.h"
#include "theme_controller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kelvo {

// --- FullScreenHold --------------------------------------------------------

namespace {

// Process-wide state shared by the holds: how many are set, the last bar state asked for, and
// where requests go.
struct BarState {
  int count = 0;
  std::optional<bool> lastRequest;
  quint64 sequence = 0;  // a request made later overtakes one still waiting
  std::function<void(bool)> platform;
};

BarState& bars() {
  // Never deleted, so a hold destroyed during program exit still finds its counter.
  static auto* state = new BarState;
  return *state;
}

// Asks for the bar state after the next frame, unless a newer request came.
void statusBar(bool hide) {
  BarState& state = bars();
  // An empty lastRequest equals neither value, so the first request passes whichever way it goes.
  if (state.lastRequest == hide) return;
  state.lastRequest = hide;
  const quint64 sequence = ++state.sequence;
  // Runs once control is back in the event loop. If one frame goes off and another on in the same
  // handler, the first request finds a newer sequence number and drops out, and only the second
  // reaches the platform.
  QTimer::singleShot(0, [hide, sequence] {
    BarState& now = bars();
    if (now.sequence != sequence || now.lastRequest != hide) return;
    if (now.platform) now.platform(hide);
  });
}

}  // namespace

void FullScreenHold::hold(bool value) {
  // The count moves only when the flag flips, so repeated calls and the destructor's hold(false)
  // keep it balanced.
  if (value == held_) return;
  held_ = value;
  bars().count += value ? 1 : -1;
  // With two holds set, releasing one leaves the count at 1, and statusBar drops the unchanged
  // request.
  statusBar(bars().count > 0);
}

int FullScreenHold::count() { return bars().count; }

// The new function is not told of requests already delivered; it hears a request still waiting and
// those after it.
void FullScreenHold::setPlatformRequest(std::function<void(bool)> request) { bars().platform = std::move(request); }

// --- SelfieBand --------------------------------------------------------------

SelfieBand::SelfieBand(QWidget* parent) : QWidget(parent) {
  // The band covers the whole child, so mouse events must fall through to what lies below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void SelfieBand::setInputs(const Inputs& inputs) {
  if (inputs == inputs_) return;
  inputs_ = inputs;
  cacheValid_ = false;
  update();
}

void SelfieBand::paintBand(QPainter& p, const QSizeF& canvas, const Inputs& in) {
  const SelfiePlan& plan = in.plan;
  p.setRenderHint(QPainter::Antialiasing);
  // Keeps the inner rectangle from turning upside down when the canvas is shorter than its insets.
  const double bottom = std::max(plan.insets.top(), canvas.height() - in.bottomInset - plan.insets.bottom());
  const QRectF inner(QPointF(plan.insets.left(), plan.insets.top()),
                     QPointF(canvas.width() - plan.insets.right(), bottom));
  QPainterPath band;
  // With odd-even filling the rounded inner rectangle cuts a hole in the outer one, leaving just
  // the band.
  band.setFillRule(Qt::OddEvenFill);
  band.addRect(QRectF(QPointF(0, 0), canvas));
  band.addRoundedRect(inner, 14, 14);
  p.fillPath(band, in.colour);
  if (plan.topBar > 0) {
    QPainterPath bar;
    const double w = canvas.width();
    const double h = plan.topBar;
    // Limits the corner radius to the bar's height, so a bar of 10 gets corners of 10 and its
    // sides do not run above the top.
    const double r = std::min(14.0, h);
    bar.moveTo(0, 0);
    bar.lineTo(w, 0);
    bar.lineTo(w, h - r);
    bar.quadTo(w, h, w - r, h);
    bar.lineTo(r, h);
    bar.quadTo(0, h, 0, h - r);
    bar.closeSubpath();
    p.fillPath(bar, Qt::black);
  }
  if (plan.edge != FrameEdge::Top) return;
  QFont font;
  if (plan.fontFamily.has_value()) {
    font.setFamily(*plan.fontFamily);
  } else {
    font = themeOf().text.bodyMedium.font();
  }
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(plan.wordSize()))));
  font.setWeight(QFont::Bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  const QFontMetricsF metrics(font);
  const QString kelvo = QStringLiteral("Kelvo");
  const QString norra = QStringLiteral("Norra");
  // The words are measured in the final font first, because their placement and whether each one
  // is shown depend on their widths.
  const SelfieWords words =
      selfieWords(plan, metrics.horizontalAdvance(kelvo), metrics.horizontalAdvance(norra), canvas.width());
  const double height = metrics.height();
  const double top = plan.centre.y() - height / 2;
  auto paintWord = [&](const QString& text, double centreX) {
    const double w = metrics.horizontalAdvance(text);
    const QRectF box(centreX - w / 2, top, w, height);
    QLinearGradient fill(box.left(), 0, box.right(), 0);
    fill.setColorAt(0, QColor::fromRgba(0xFFFF66F5));
    fill.setColorAt(0.5, QColor::fromRgba(0xFFF53CEC));
    fill.setColorAt(1, QColor::fromRgba(0xFFC21CDA));
    QPainterPath path;
    // addText places text by its baseline, so the ascent is added to the top of the box.
    path.addText(QPointF(box.left(), top + metrics.ascent()), font, text);
    p.fillPath(path, fill);
  };
  if (words.kelvoShown) paintWord(kelvo, words.kelvoCentre);
  if (words.norraShown) paintWord(norra, words.norraCentre);
}

void SelfieBand::paintEvent(QPaintEvent* event) {
  // The ring above repaints every frame; the band is drawn again only when
  // its inputs or its size change, else its picture is copied.
  const double ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (!cacheValid_ || cache_.size() != pixels || cache_.devicePixelRatio() != ratio) {
    cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before painting so that paintBand can work in logical pixels while the image holds
    // device pixels.
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(Qt::transparent);
    QPainter c(&cache_);
    paintBand(c, size(), inputs_);
    cacheValid_ = true;
    ++paints_;
  }
  QPainter p(this);
  p.setClipRegion(event->region());
  p.drawImage(0, 0, cache_);
}

// --- ElectricHole ----------------------------------------------------------

ElectricHole::ElectricHole(QWidget* parent) : QWidget(parent), clock_(new QVariantAnimation(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  clock_->setStartValue(0.0);
  clock_->setEndValue(1.0);
  clock_->setDuration(6800);
  clock_->setLoopCount(-1);
  connect(clock_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toDouble();
    update();
  });
}

// Defined here, where HolePainter is a complete type; the header only forward-declares it, and the
// unique_ptr member needs the full type to delete it.
ElectricHole::~ElectricHole() = default;

void ElectricHole::setRing(double radius, double ringRadius, bool found) {
  if (radius == radius_ && ringRadius == ringRadius_ && found == found_ && painter_) return;
  radius_ = radius;
  ringRadius_ = ringRadius;
  found_ = found;
  // Only drops the old painter; paintEvent builds the next one with the ratio of the screen in use
  // then.
  painter_.reset();
  update();
}

void ElectricHole::setCentre(const QPointF& centre) {
  if (centre_ == centre) return;
  centre_ = centre;
  update();
}

void ElectricHole::setAnimationsDisabled(bool disabled) {
  // Pausing keeps the clock's position for a later resume, while a clock that never ran is
  // started. A running clock is left alone, so repeated calls from rebuild do not send the ring
  // back to its start.
  if (disabled) {
    if (clock_->state() == QAbstractAnimation::Running) clock_->pause();
  } else if (clock_->state() == QAbstractAnimation::Paused) {
    clock_->resume();
  } else if (clock_->state() == QAbstractAnimation::Stopped) {
    clock_->start();
  }
}

bool ElectricHole::running() const { return clock_->state() == QAbstractAnimation::Running; }

void ElectricHole::paintEvent(QPaintEvent*) {
  const double ratio = devicePixelRatioF();
  // The ratio is compared too, so moving to a screen of another density renders the layers again.
  if (!painter_ || !painter_->sameAs(radius_, ringRadius_, found_, ratio))
    painter_ = std::make_unique<HolePainter>(radius_, ringRadius_, found_, ratio);
  QPainter p(this);
  painter_->paint(p, centre_.value_or(QPointF(width() / 2.0, height() / 2.0)), t_);
}

// --- KelvoSelfieFrame ------------------------------------------------------

namespace {

// The content's safe area in whole pixels, rounded out so that nothing laid
// out inside it reaches under the band.
QMargins safeArea(const QMarginsF& padding) {
  return QMargins(int(std::ceil(padding.left())), int(std::ceil(padding.top())), int(std::ceil(padding.right())),
                  int(std::ceil(padding.bottom())));
}

}  // namespace

KelvoSelfieFrame::KelvoSelfieFrame(QWidget* child, std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent), child_(child), colour_(std::move(colour)) {
  if (child_ != nullptr) child_->setParent(this);
  band_ = new SelfieBand(this);
  ring_ = new ElectricHole(this);
  band_->hide();
  ring_->hide();
  rebuild();
}

void KelvoSelfieFrame::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  rebuild();
}

// Rebuilds even for equal metrics; the layers' own checks and the signal's comparison filter out
// what has not changed.
void KelvoSelfieFrame::setMetrics(std::optional<ScreenMetrics> metrics) {
  metrics_ = std::move(metrics);
  rebuild();
}

ScreenMetrics KelvoSelfieFrame::metrics() const {
  if (metrics_.has_value()) return *metrics_;
  // The desktop's setting, read once: the portal may take a moment.
  static const bool desktopStill = animationsDisabled();
  ScreenMetrics own;
  own.size = size();
  own.disableAnimations = desktopStill;
  return own;
}

std::optional<SelfiePlan> KelvoSelfieFrame::plan() const {
  if (!on_) return std::nullopt;
  return selfiePlan(metrics(), std::nullopt);
}

ScreenMetrics KelvoSelfieFrame::contentMetrics() const {
  const ScreenMetrics m = metrics();
  if (!on_) return m;
  return roomFor(m, selfiePlan(m));
}

std::optional<ScreenMetrics> KelvoSelfieFrame::metricsFor(const QWidget* content) {
  // The test is on the parent, so a frame passed as content gets the metrics of a frame around it,
  // not its own.
  for (const QWidget* w = content; w != nullptr; w = w->parentWidget()) {
    if (const auto* frame = qobject_cast<const KelvoSelfieFrame*>(w->parentWidget()); frame != nullptr)
      return frame->contentMetrics();
  }
  return std::nullopt;
}

void KelvoSelfieFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

void KelvoSelfieFrame::rebuild() {
  hold_.hold(on_);
  const ScreenMetrics m = metrics();
  if (on_) {
    const SelfiePlan p = selfiePlan(m);
    band_->setGeometry(rect());
    // The larger value wins rather than the sum: a view inset of 300 with a padding of 34 lifts
    // the band's bottom by 300.
    band_->setInputs({p, std::max(m.viewInsets.bottom(), m.padding.bottom()),
                      colour_.value_or(QColor::fromRgba(kTan))});
    const QRect square = p.ringSquare().toAlignedRect();
    ring_->setGeometry(square);
    // toAlignedRect rounds outward, so the centre is taken relative to the rounded corner: a
    // square from x = 170.88 puts the layer at 170, and a centre at 200 becomes 30.
    ring_->setCentre(p.centre - QPointF(square.topLeft()));
    ring_->setRing(p.radius, p.ringRadius, p.found);
    ring_->setAnimationsDisabled(m.disableAnimations);
    band_->show();
    ring_->show();
    band_->raise();
    // Raised after the band, so the ring ends up on top of both the band and the child.
    ring_->raise();
  } else {
    band_->hide();
    ring_->hide();
    // Pauses the clock so that a hidden ring does not keep ticking.
    ring_->setAnimationsDisabled(true);
  }
  const ScreenMetrics content = contentMetrics();
  if (child_ != nullptr) {
    child_->setGeometry(rect());
    // The child fills the whole frame, and only its contents margins keep its layout inside the
    // band.
    child_->setContentsMargins(safeArea(content.padding));
  }
  if (content.padding != lastContent_.padding || content.viewPadding != lastContent_.viewPadding ||
      content.size != lastContent_.size) {
    // Stored before the signal, so a handler that leads back into rebuild compares with the new
    // values and does not emit the same change again.
    lastContent_ = content;
    emit contentMetricsChanged();
  }
}

}  // namespace kelvo
