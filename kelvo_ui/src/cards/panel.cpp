/*
 * Draws and lays out the card: a bevelled box with a cached shadow around a column of header and
 * body. The header is one tap area holding the badge, the title, a summary row and the arrow.
 * KelvoPanel keeps its state in params_; setters change that first and then call refresh(), which
 * derives the texts, colours and visibility from it. A tap only calls onToggle; the panel opens or
 * closes when its owner calls setOpen(), which starts the arrow's turn and the body's height
 * animation together. The shadows need an outline matching what paintEvent fills, so the two are
 * changed together.
 */
#include "cards/panel.h"

#include "look/tokens.h"
#include "paint/cached_drop_shadow.h"
#include "paint/neon_icon.h"
#include "paint/painting.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// Opaque; the badge's glow uses it at 0.22 alpha and the arrow's ring at 0.6.
constexpr QRgb kAccent = 0xFFD67FE6;

// Source-over of white or black at `alpha` on an opaque `base`.
QColor laidOver(const QColor& top, double alpha, const QColor& base) {
  // White at 0.1 over a channel of 200 gives 25.5 + 180 = 205.5, rounded to 206.
  auto mix = [alpha](int t, int b) { return static_cast<int>(std::lround(t * alpha + b * (1 - alpha))); };
  return QColor(mix(top.red(), base.red()), mix(top.green(), base.green()), mix(top.blue(), base.blue()));
}

QColor surfaceContainerLow(const ColorScheme& s) {
  // A scheme may leave this colour unset; the plain surface then stands in for it.
  return s.surfaceContainerLow.isValid() ? s.surfaceContainerLow : s.surface;
}

// A title that breaks its lines where the card is narrow. Its height
// follows its width as it is resized, never through a height-for-width
// query: that query would run through every layout of the page, for each
// width asked, on the way to the first frame too. Until it is given a width
// it asks for one line; then for the lines its width needs, no more (the
// word-wrapped label's own hint guesses a narrower width and asks for two
// lines for a longer title) and no fewer, also where its card is squeezed.
class WrappedTitle final : public QLabel {
 public:
  explicit WrappedTitle(const QString& text) : QLabel(text) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
  }
  // Layouts then rely on the size hints below, which answer from the last measurement.
  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override { return {QLabel::sizeHint().width(), linesHeight()}; }
  // As narrow as its longest word, and as high as its lines.
  QSize minimumSizeHint() const override { return {QLabel::minimumSizeHint().width(), linesHeight()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Measured on the contents, as the text does not run into the margins.
    measure(contentsRect().width());
  }
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && measuredWidth_ > 0) {
      const int width = measuredWidth_;
      // The width is the same as before, so without this reset measure() would return early and
      // keep the old font's height.
      measuredWidth_ = 0;
      measure(width);
    }
  }

 private:
  // The height of the lines the text needs at the width last measured; one
  // line before any.
  int linesHeight() const {
    if (measuredWidth_ <= 0) return QLabel::minimumSizeHint().height();
    return linesHeight_;
  }
  void measure(int width) {
    // At least 1, since 0 stands for not measured yet.
    width = std::max(1, width);
    // Ends the cycle in which updateGeometry() leads to a resize at the same width.
    if (width == measuredWidth_) return;
    const QRect lines =
        fontMetrics().boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), int(alignment()) | Qt::TextWordWrap, text());
    const int height = lines.height() + this->height() - contentsRect().height();
    // Must be read before the fields change, as linesHeight() answers from them.
    const int before = linesHeight();
    measuredWidth_ = width;
    linesHeight_ = height;
    // The layout is asked again only when the number or height of the lines changed, not for each
    // pixel of width.
    if (height != before) updateGeometry();
  }

  int measuredWidth_ = 0;
  int linesHeight_ = 0;
};

}  // namespace

// --- KelvoBevel ----------------------------------------------------------

KelvoBevel::KelvoBevel(QWidget* child, double radius, QWidget* parent)
    : KitControl(parent), child_(child), radius_(radius) {
  auto* layout = new QVBoxLayout(this);
  // One pixel on each side leaves the rim uncovered by the child.
  layout->setContentsMargins(1, 1, 1, 1);
  if (child_ != nullptr) layout->addWidget(child_);
  applyShadow();
  // The shadow's strength depends on whether the theme is dark, so it is worked out again at each
  // change.
  connect(&ThemeController::instance(), &ThemeController::changed, this, &KelvoBevel::applyShadow);
}

void KelvoBevel::applyShadow() {
  const QColor colour = withAlpha(Qt::black, shadowAlpha(themeOf(this).isDark()));
  // Later calls only recolour the effect already there; its outline depends on the radius alone.
  if (auto* shadow = qobject_cast<CachedDropShadow*>(graphicsEffect())) {
    shadow->setColour(colour);
    return;
  }
  // A copy for the lambda, which therefore does not hold a pointer to this widget. A radius of 16
  // gives the key "bevel 16" and a corner reach of 17.
  const double radius = radius_;
  setGraphicsEffect(new CachedDropShadow({.outlineKey = QStringLiteral("bevel %1").arg(radius),
                                          .outline = [radius](QPainter& painter, const QRectF& box) {
                                            paintOutline(painter, box, radius);
                                          },
                                          .cornerReach = int(std::ceil(radius)) + 1,
                                          .blurRadius = 10,
                                          .offset = QPointF(0, 4),
                                          .colour = colour},
                                         this));
}

void KelvoBevel::paintOutline(QPainter& painter, const QRectF& box, double radius) {
  // The alpha of what paintEvent draws: the see-through rim, the solid box.
  painter.fillPath(roundedShape(box, radius), withAlpha(Qt::black, kRimAlpha));
  // The inner radius is one less, so the rim keeps an even width around the corners; it stops at 0
  // for square boxes.
  painter.fillPath(roundedShape(box.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1)), QColor(Qt::black));
}

void KelvoBevel::paintEvent(QPaintEvent*) {
  const ThemeData& theme = themeOf(this);
  const bool dark = theme.isDark();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF outer = rect();
  painter.fillPath(roundedShape(outer, radius_), KelvoColors::soft(kRimAlpha));
  const QRectF inner = outer.adjusted(1, 1, -1, -1);
  const QColor base = surfaceContainerLow(theme.scheme);
  // The sheen at the top fades into the plain surface at 35% of the height, and the lower part
  // darkens towards the bottom. In a light theme a base channel of 200 ends at 200 * 0.97 = 194.
  QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
  fill.setColorAt(0, laidOver(Qt::white, sheenAlpha(dark), base));
  fill.setColorAt(0.35, base);
  fill.setColorAt(1, laidOver(Qt::black, dark ? 0.12 : 0.03, base));
  painter.fillPath(roundedShape(inner, std::max(0.0, radius_ - 1)), fill);
}

// --- KelvoBadge ----------------------------------------------------------

KelvoBadge::KelvoBadge(QString icon, double size, QWidget* parent) : KitControl(parent), size_(size) {
  // Must come before the icon is placed, as the centring below reads width() and height().
  setFixedSize(sizeHint());
  auto* neon = new NeonIcon(std::move(icon), size / 2, this);
  // Centred to the nearest pixel: an icon 19 wide in a badge of 38 would stand at 9.5, rounded to
  // 10.
  neon->move(static_cast<int>(std::lround((width() - neon->width()) / 2.0)),
             static_cast<int>(std::lround((height() - neon->height()) / 2.0)));
  setGraphicsEffect(new CachedDropShadow({.outlineKey = outlineKey(),
                                          .outline = outline(),
                                          .cornerReach = int(std::ceil(size_)),
                                          .blurRadius = 10,
                                          .offset = QPointF(0, 0),
                                          .colour = glowColour()},
                                         this));
}

QColor KelvoBadge::glowColour() { return withAlpha(QColor::fromRgba(kAccent), 0.22); }

// The dot changes the outline, so it is part of the key: "badge 38" and "badge 38 dot".
QString KelvoBadge::outlineKey() const { return QStringLiteral("badge %1%2").arg(size_).arg(dot_ ? " dot" : ""); }

CachedDropShadow::Outline KelvoBadge::outline() const {
  // Size and dot are captured as values, so a later change of dot_ does not reach this function;
  // setDot() passes a new one.
  return [size = size_, dot = dot_](QPainter& painter, const QRectF&) {
    // The alpha of what paintEvent draws.
    const QRectF circle(0, 0, size, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::black, kRimAlpha));
    painter.drawEllipse(circle);
    painter.setBrush(QColor(Qt::black));
    painter.drawEllipse(circle.adjusted(1.4, 1.4, -1.4, -1.4));
    // The dot touches the top right corner: for a size of 38 it spans 26 to 38 across and 0 to 12
    // down.
    if (dot) painter.drawEllipse(QRectF(size - 12, 0, 12, 12));
  };
}

QSize KelvoBadge::sizeHint() const {
  // Rounded up so that a fractional size is not cut off: 37.5 gives 38.
  const int side = static_cast<int>(std::ceil(size_));
  return QSize(side, side);
}

void KelvoBadge::setDot(bool dot) {
  if (dot == dot_) return;
  dot_ = dot;
  // Key and outline go together, so that the glow follows the new shape; update() then repaints
  // the badge itself.
  if (auto* glow = qobject_cast<CachedDropShadow*>(graphicsEffect())) glow->setOutline(outlineKey(), outline());
  update();
}

void KelvoBadge::paintEvent(QPaintEvent*) {
  const ColorScheme& s = themeOf(this).scheme;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(0, 0, size_, size_);
  painter.setPen(Qt::NoPen);
  painter.setBrush(KelvoColors::soft(kRimAlpha));
  painter.drawEllipse(circle);
  // Painted over the rim circle, 1.4 smaller on each side, which leaves the rim as a ring.
  painter.setBrush(s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface);
  painter.drawEllipse(circle.adjusted(1.4, 1.4, -1.4, -1.4));
  if (dot_) {
    painter.setBrush(s.error);
    painter.drawEllipse(QRectF(size_ - 12, 0, 12, 12));
  }
}

// --- KelvoFoldArrow ------------------------------------------------------

KelvoFoldArrow::KelvoFoldArrow(bool open, double size, QWidget* parent)
    : KitControl(parent), open_(open), size_(size), turns_(open ? 0.5 : 0) {
  // Presses on the arrow go to the header beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
  animation_.setDuration(200);
  // turns_ is the fraction of a full turn: 0 points down for closed, 0.5 is 180 degrees for open.
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    turns_ = value.toDouble();
    update();
  });
}

QSize KelvoFoldArrow::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return QSize(side, side);
}

void KelvoFoldArrow::setOpen(bool open) {
  if (open == open_) return;
  open_ = open;
  animation_.stop();
  // Starts from the angle shown now, so a change of mind halfway does not jump: at 0.3 on the way
  // to open, closing runs from 0.3 back to 0.
  animation_.setStartValue(turns_);
  animation_.setEndValue(open ? 0.5 : 0.0);
  animation_.start();
}

void KelvoFoldArrow::paintEvent(QPaintEvent*) {
  const ColorScheme& s = themeOf(this).scheme;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the centre first, so the rotation turns the arrow about its middle and not
  // about its corner.
  painter.translate(size_ / 2, size_ / 2);
  painter.rotate(turns_ * 360);
  const QRectF circle(-size_ / 2, -size_ / 2, size_, size_);
  painter.setBrush(s.surface);
  painter.setPen(QPen(withAlpha(QColor::fromRgba(kAccent), 0.6), 1.5));
  // Drawn in by half the pen's width of 1.5, so the ring stays inside the widget.
  painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
  drawGlyph(painter, circle, QStringLiteral("expand_more"), 0.7 * size_,
            s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface);
}

// --- KelvoPanel ----------------------------------------------------------

KelvoPanel::KelvoPanel(Params params, QWidget* parent) : KitControl(parent), params_(std::move(params)) {
  // Column, header and texts get their final parents when they are put into layouts or handed to
  // the bevel.
  auto* column = new QWidget;
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(0);

  header_ = new TapArea(column);
  header_->setInkShape([](const QRectF& box) { return roundedShape(box, 16); });
  header_->setAccessibleName(params_.title);
  header_->setCheckable(false);
  // As wide as the card is given: its title breaks in a narrow window.
  header_->setSizePolicy(QSizePolicy::Preferred, header_->sizePolicy().verticalPolicy());
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(16, 12, 12, 12);
  row->setSpacing(0);
  badge_ = new KelvoBadge(params_.icon, 38);
  // The badge, like the texts below, lets presses through, so the whole header acts as one tap
  // area.
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(badge_, 0, Qt::AlignVCenter);
  row->addSpacing(12);

  auto* texts = new QWidget;
  texts->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* textsLayout = new QVBoxLayout(texts);
  textsLayout->setContentsMargins(0, 0, 0, 0);
  textsLayout->setSpacing(0);
  title_ = new WrappedTitle(params_.title);
  textsLayout->addWidget(title_);
  summaryRow_ = new QWidget;
  auto* summaryLayout = new QHBoxLayout(summaryRow_);
  summaryLayout->setContentsMargins(0, 0, 0, 0);
  summaryLayout->setSpacing(4);
  errorGlyph_ = plainLabel(QStringLiteral("error_outline"));
  errorGlyph_->setFont(iconFont(18));
  summaryLayout->addWidget(errorGlyph_, 0, Qt::AlignTop);
  summary_ = plainLabel();
  // The width of the text is ignored, so a long summary does not widen the card.
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  summaryLayout->addWidget(summary_, 1);
  // Two labels share the row: the wrapping one with the error glyph for attention, this one, cut
  // to a single line, otherwise. refresh() shows one of them.
  plainSummary_ = new ElidedLabel;
  summaryLayout->addWidget(plainSummary_, 1);
  textsLayout->addWidget(summaryRow_);
  row->addWidget(texts, 1);

  arrow_ = new KelvoFoldArrow(params_.open, 34);
  row->addWidget(arrow_, 0, Qt::AlignVCenter);
  columnLayout->addWidget(header_);

  body_ = new QWidget(column);
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(12, 0, 12, 16);
  if (params_.child != nullptr) bodyLayout->addWidget(params_.child);
  // The first state is set without animation. A closed body is both hidden and capped at 0, as at
  // the end of a closing.
  body_->setMaximumHeight(params_.open ? QWIDGETSIZE_MAX : 0);
  body_->setVisible(params_.open);
  columnLayout->addWidget(body_);

  bevel_ = new KelvoBevel(column, 16, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(bevel_);

  heightAnimation_.setDuration(200);
  connect(&heightAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    body_->setMaximumHeight(value.toInt());
  });
  connect(&heightAnimation_, &QVariantAnimation::finished, this, [this] {
    // Once open, the cap is lifted, so that the body can grow with its content later. Both lines
    // read params_.open, which holds the state last asked for.
    body_->setMaximumHeight(params_.open ? QWIDGETSIZE_MAX : 0);
    body_->setVisible(params_.open);
  });
  connect(&ThemeController::instance(), &ThemeController::changed, this, &KelvoPanel::refresh);
  header_->setOnTap(params_.onToggle);
  // Gives the title, badge and summary their first look; the constructor has only created them.
  refresh();
}

bool KelvoPanel::showsSummary(const std::optional<QString>& summary, bool open, bool attention) {
  // A closed card shows any summary that is not empty; an open one shows it only with attention.
  // So "2 errors" stays in view on an open card with attention and goes away without it.
  return summary.has_value() && !summary->isEmpty() && (!open || attention);
}

QString KelvoPanel::summaryText() const {
  // Asks isHidden() and not isVisible(), as the latter is also false while the window itself is
  // not shown.
  if (summaryRow_->isHidden()) return {};
  return params_.attention ? summary_->text() : plainSummary_->text();
}

QWidget* KelvoPanel::summaryLine() const { return summaryRow_->isHidden() ? nullptr : summaryRow_; }

void KelvoPanel::setOpen(bool open) {
  if (open == params_.open) return;
  // Stored before the calls below, because animateBody() and refresh() both read it.
  params_.open = open;
  arrow_->setOpen(open);
  header_->setAccessibleDescription(open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
  animateBody();
  refresh();
}

void KelvoPanel::setSummary(std::optional<QString> summary) {
  params_.summary = std::move(summary);
  refresh();
}

void KelvoPanel::setAttention(bool attention) {
  params_.attention = attention;
  refresh();
}

void KelvoPanel::setOnToggle(std::function<void()> onToggle) {
  params_.onToggle = std::move(onToggle);
  // The header holds its own copy of the callback, so it has to be passed on again.
  header_->setOnTap(params_.onToggle);
}

void KelvoPanel::animateBody() {
  // The size hint gives the natural height whatever the present cap.
  const int full = body_->sizeHint().height();
  // Starts at the height shown now: a body of 240 caught at 90 while closing opens from 90. A
  // hidden body starts at 0, whatever height it had before.
  const int from = body_->isVisible() ? std::min(body_->height(), full) : 0;
  // Shown for closing too, so that the shrinking is seen; the finished handler hides it at the
  // end.
  body_->setVisible(true);
  // Stopping partway does not send finished, so the handler cannot hide or uncap the body in the
  // middle of a reversal.
  heightAnimation_.stop();
  heightAnimation_.setStartValue(from);
  heightAnimation_.setEndValue(params_.open ? full : 0);
  heightAnimation_.start();
}

// Safe to repeat: it sets the looks from params_ and the theme and starts no height animation. It
// runs after each setter, except the one for the callback, and on theme changes.
void KelvoPanel::refresh() {
  const ThemeData& theme = themeOf(this);
  TextStyle titleStyle = theme.text.titleMedium.withWeight(700);
  titleStyle.letterSpacing = 0.2;
  styleLabel(title_, titleStyle, &ColorScheme::onSurface);
  badge_->setDot(params_.attention);
  header_->setAccessibleDescription(params_.open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));

  const bool shows = showsSummary(params_.summary, params_.open, params_.attention);
  summaryRow_->setVisible(shows);
  // Past this point the summary has a value, which the dereferences below rely on. The labels of a
  // hidden row keep their old text, which summaryText() does not report.
  if (!shows) return;
  errorGlyph_->setVisible(params_.attention);
  summary_->setVisible(params_.attention);
  plainSummary_->setVisible(!params_.attention);
  if (params_.attention) {
    styleGlyph(errorGlyph_, 18, &ColorScheme::error);
    styleLabel(summary_, theme.text.bodySmall.withWeight(700), &ColorScheme::error);
    summary_->setText(*params_.summary);
    summary_->setWordWrap(true);
    // Room for two lines, rounded up: a line height of 16 allows 32, and further lines are cut
    // off.
    summary_->setMaximumHeight(static_cast<int>(std::ceil(2 * theme.text.bodySmall.lineHeight)));
  } else {
    // The colour is given as a function of the theme because it needs the fallback to onSurface,
    // which a plain member pointer cannot express.
    styleLabel(plainSummary_, theme.text.bodySmall, ThemeColour([](const ThemeData& t) { return t.scheme.onSurfaceVariant.isValid() ? t.scheme.onSurfaceVariant : t.scheme.onSurface; }));
    plainSummary_->setFullText(*params_.summary);
  }
}

}  // namespace kelvo
