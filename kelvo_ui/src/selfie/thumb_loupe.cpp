/*
 * Tracks one finger and shows a magnified picture of what lies under it. Touches seen at the
 * window go to down, move and up; when the hold timer fires, expire sets focus_, and from then on
 * refreshSource grabs the window for the lenses while sayHint picks the pill's text. held_ means a
 * finger is tracked, focus_ that the lenses are open. stop is the common way out and clears both
 * this widget and its layer, so anything that needs focus_ or hint_ has to run before it.
 */
#include "selfie/thumb_loupe.h"

#include "paint/painting.h"
#include "ticker.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace kelvo {

namespace {

constexpr QRgb kRim = 0xFFF2EAF2;

// The side of the square that is stretched over the full lens; dividing by the magnification here
// is what makes the picture larger.
double sourceSide() { return LoupeSizes::kDiameter / LoupeSizes::kMagnification; }

QPainterPath lensCircle(const QPointF& corner) {
  QPainterPath circle;
  circle.addEllipse(QRectF(corner, QSizeF(LoupeSizes::kDiameter, LoupeSizes::kDiameter)));
  return circle;
}

}  // namespace

std::set<int>& KelvoThumbLoupe::claimed() {
  // Allocated once and not deleted, so the reference stays valid even while static objects are
  // destroyed at exit.
  static auto* ids = new std::set<int>;
  return *ids;
}

// --- LoupeLensPainter ------------------------------------------------------

LoupeLensPainter::LoupeLensPainter(double ratio) : ratio_(ratio) {
  // Rendered for a circle at (0, 0), so the stored origin is an offset that paint adds to any
  // corner. The ratio is baked into the image, so a different ratio needs a new painter.
  const Shadow shadow = renderShadow(lensCircle(QPointF(0, 0)), QColor::fromRgba(0x66000000), sigmaOfBlur(8), ratio);
  shadow_ = shadow.image;
  shadowOrigin_ = shadow.origin;
}

void LoupeLensPainter::paint(QPainter& p, const QPointF& corner, const QImage& source) const {
  const double d = LoupeSizes::kDiameter;
  const QRectF lens(corner, QSizeF(d, d));
  p.save();
  // Drawn before the clip is set, since the circle would cut away the part of the shadow that
  // shows outside the lens.
  p.drawImage(corner + shadowOrigin_ + QPointF(0, 3), shadow_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPainterPath circle = lensCircle(corner);
  p.setClipPath(circle);
  // Gives a white disc when the source is null or has transparent parts.
  p.fillRect(lens, Qt::white);
  if (!source.isNull()) p.drawImage(lens, source);
  // 0.069 * 255 is 17.6, rounded to an alpha of 18: a faint dark veil over the picture.
  p.fillRect(lens, QColor(0, 0, 0, static_cast<int>(std::lround(0.069 * 255))));
  p.setClipping(false);
  p.setPen(QPen(QColor::fromRgba(kRim), 2));
  p.setBrush(Qt::NoBrush);
  // Moved in by half the pen's width of 2, so the rim's outer edge falls on the lens circle.
  p.drawEllipse(lens.adjusted(1, 1, -1, -1));
  p.restore();
}

// --- LoupeLayer --------------------------------------------------------------

LoupeLayer::LoupeLayer(QWidget* parent) : OverlayEntry(parent) {
  // The layer lies above the content, so mouse events have to pass through it to the widgets
  // below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void LoupeLayer::setFocusPoint(std::optional<QPointF> focus, const QImage& source) {
  focus_ = focus;
  source_ = source;
  // There is no check for an unchanged point, unlike in setHint: the picture can change while the
  // finger rests, for example when the page scrolls.
  ++rebuilds_;
  update();
}

void LoupeLayer::setHint(std::optional<QString> hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  ++rebuilds_;
  update();
}

void LoupeLayer::paintEvent(QPaintEvent*) {
  // Nothing is drawn during a grab; otherwise the lenses would appear inside their own picture.
  if (grabbing_ || !focus_.has_value()) return;
  const double ratio = devicePixelRatioF();
  // Built on the first paint and again when the ratio changes, such as after a move to another
  // screen.
  if (!lens_.has_value() || lens_->ratio() != ratio) lens_.emplace(ratio);
  QPainter p(this);
  const double left = lensLeft(focus_->x(), width());
  lens_->paint(p, QPointF(left, upperLensTop(focus_->y())), source_);
  lens_->paint(p, QPointF(left, lowerLensTop(focus_->y())), source_);
  if (!hint_.has_value()) return;
  QFont font = p.font();
  font.setPixelSize(15);
  font.setWeight(QFont::Bold);
  const QFontMetricsF metrics(font);
  const QSizeF text(metrics.horizontalAdvance(*hint_), metrics.height());
  // Centred on the layer, not on the finger, with 14 at each side of the text and 6 above and
  // below. A text 100 wide on a layer of 400 gives a pill of 128 starting at 136.
  const QRectF pill((width() - text.width() - 28) / 2, pillTop(focus_->y()), text.width() + 28, text.height() + 12);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(0xE6202020));
  p.drawRoundedRect(pill, 16, 16);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(pill, Qt::AlignCenter, *hint_);
}

// --- KelvoHoldLoupe ----------------------------------------------------------

KelvoHoldLoupe::KelvoHoldLoupe(QWidget* child, std::chrono::milliseconds holdDelay, QWidget* parent)
    : QWidget(parent), child_(child), holdDelay_(holdDelay) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_ != nullptr) layout->addWidget(child_);
  holdTimer_ = Ticker::create(this);
  hintTimer_ = Ticker::create(this);
  // Each handler stops its own ticker first, so one start leads to one call.
  connect(holdTimer_, &Ticker::tick, this, [this] {
    holdTimer_->stop();
    expire();
  });
  connect(hintTimer_, &Ticker::tick, this, [this] {
    hintTimer_->stop();
    sayHint();
  });
  // The application-wide filter is there for Show events, which reveal scroll areas added after
  // this widget was shown.
  qApp->installEventFilter(this);
}

KelvoHoldLoupe::~KelvoHoldLoupe() {
  qApp->removeEventFilter(this);
  if (window_) window_->removeEventFilter(this);
  if (layer_) layer_->remove();
}

void KelvoHoldLoupe::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QWidget* top = window();
  // Done on show because the top-level window and its native handle may not exist yet in the
  // constructor. Later shows keep the layer and move the filter only if the handle has changed.
  if (!layer_) {
    layer_ = new LoupeLayer;
    OverlayHost::install(top)->insert(layer_, OverlayHost::Layer::Loupe);
  }
  if (QWindow* handle = top->windowHandle(); handle != nullptr && handle != window_) {
    if (window_) window_->removeEventFilter(this);
    window_ = handle;
    window_->installEventFilter(this);
  }
  const auto areas = findChildren<QAbstractScrollArea*>();
  for (QAbstractScrollArea* area : areas) watchScrolling(area);
}

void KelvoHoldLoupe::watchScrolling(QAbstractScrollArea* area) {
  // The mark prevents a second set of connections, which would count each scroll step twice.
  if (area->property("kelvoLoupeWatched").toBool()) return;
  area->setProperty("kelvoLoupeWatched", true);
  for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
    // valueChanged reports only the new value, so each bar keeps its previous one here, shared
    // with the lambda for as long as the connection lives.
    auto last = std::make_shared<int>(bar->value());
    connect(bar, &QScrollBar::valueChanged, this, [this, area, bar, last](int value) {
      const int delta = value - *last;
      *last = value;
      const QWidget* viewport = area->viewport();
      onScroll(std::abs(delta), bar->orientation() == Qt::Vertical ? viewport->height() : viewport->width());
    });
  }
}

// An event for window_ passes here twice, through the application's filter and the window's own.
// down, move and up must therefore stand a repeat: a second down finds held_ set, a second move
// brings the same point, and a second up finds held_ empty.
bool KelvoHoldLoupe::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // Touchpads can send touch events too; only touch screens count.
        if (touch->device() == nullptr || touch->device()->type() != QInputDevice::DeviceType::TouchScreen) break;
        for (const QEventPoint& point : touch->points()) {
          const QPointF at = mapFromGlobal(point.globalPosition());
          if (event->type() == QEvent::TouchCancel) {
            up(point.id());
          } else if (point.state() == QEventPoint::Pressed) {
            down(point.id(), at);
          } else if (point.state() == QEventPoint::Updated) {
            move(point.id(), at);
          } else if (point.state() == QEventPoint::Released) {
            up(point.id());
          }
        }
        // Covers a cancel whose points do not include the held finger.
        if (event->type() == QEvent::TouchCancel && held_.has_value()) stop();
        break;
      }
      default:
        break;
    }
  } else if (event->type() == QEvent::Show) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(watched); area != nullptr && isAncestorOf(area))
      watchScrolling(area);
  }
  return false;  // every event travels on
}

void KelvoHoldLoupe::down(int id, const QPointF& at) {
  if (held_.has_value()) return;  // a second finger changes nothing
  held_ = id;
  // The reference for the step test in move, and the focus point once the timer fires.
  last_ = at;
  holdTimer_->start(static_cast<int>(holdDelay_.count()));
}

void KelvoHoldLoupe::expire() {
  if (!held_.has_value()) return;
  // Checked when the delay ends rather than at the press, so a control has the whole delay to
  // claim the finger. held_ stays set, and the later up just clears it.
  if (KelvoThumbLoupe::claimed().count(*held_) != 0) return;
  scrolled_ = 0;
  focus_ = last_;
  // The first hint assumes nothing to paste; readClipboard corrects it on a later turn.
  canPaste_ = false;
  refreshSource();
  sayHint();
  readClipboard();
  // A second look shortly afterwards catches a focus or selection that changed after the lenses
  // opened.
  hintTimer_->start(150);
}

void KelvoHoldLoupe::move(int id, const QPointF& at) {
  // An empty held_ differs from every id, so this also covers the case of no hold.
  if (held_ != id) return;
  if (!focus_.has_value()) {
    // The step is measured from the previous position, not from the press, as last_ moves along.
    // Three steps of 10 keep the hold; a single one of 19 ends it.
    if (last_.has_value() && QLineF(*last_, at).length() > LoupeSizes::kStep) {
      stop();
      return;
    }
    last_ = at;
    return;
  }
  focus_ = at;
  refreshSource();
  sayHint();
}

void KelvoHoldLoupe::up(int id) {
  if (held_ != id) return;
  // Must come before stop, which clears the focus and hint that release works from.
  if (focus_.has_value()) release();
  stop();
}

// Can be called at any time, also twice. After it a finger still on the screen is ignored until a
// new press, because held_ is empty.
void KelvoHoldLoupe::stop() {
  holdTimer_->stop();
  held_.reset();
  last_.reset();
  focus_.reset();
  hint_.reset();
  if (layer_) {
    layer_->setFocusPoint(std::nullopt, {});
    layer_->setHint(std::nullopt);
  }
}

void KelvoHoldLoupe::onScroll(double delta, double viewportLength) {
  delta = std::abs(delta);
  if (!(delta > 0)) return;
  const QWindow* handle = window()->windowHandle();
  const double ratio = handle != nullptr ? handle->devicePixelRatio() : devicePixelRatioF();
  const double height = loupeScrollHeight(window()->height() * ratio, ratio, viewportLength);
  if (!focus_.has_value()) return;
  // Adds up distance, not net movement, since the lenses opened. With a height of 900 the limit is
  // 150, so 100 down and 60 back up ends the hold.
  scrolled_ += delta;
  if (scrolled_ > height / 6) {
    stop();
    return;
  }
  refreshSource();  // the page moved under the finger
}

// Climbs from the focused widget to the nearest text widget, and that one alone decides: if it is
// hidden, outside this widget or not under the finger, there is no result. A found widget is
// written only on success.
std::optional<FieldUnderLoupe> KelvoHoldLoupe::fieldUnder(QWidget** found) const {
  QWidget* focused = QApplication::focusWidget();
  for (QWidget* w = focused; w != nullptr; w = w->parentWidget()) {
    FieldUnderLoupe field;
    if (auto* line = qobject_cast<QLineEdit*>(w); line != nullptr) {
      if (line->hasSelectedText()) {
        field.selectionStart = line->selectionStart();
        field.selectionEnd = line->selectionEnd();
      } else {
        // QLineEdit reports a selection start of -1 when nothing is selected, so the cursor stands
        // in as an empty range.
        field.selectionStart = field.selectionEnd = line->cursorPosition();
      }
      field.readOnly = line->isReadOnly();
    } else if (auto* text = qobject_cast<QTextEdit*>(w); text != nullptr) {
      field.selectionStart = text->textCursor().selectionStart();
      field.selectionEnd = text->textCursor().selectionEnd();
      field.readOnly = text->isReadOnly();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain != nullptr) {
      field.selectionStart = plain->textCursor().selectionStart();
      field.selectionEnd = plain->textCursor().selectionEnd();
      field.readOnly = plain->isReadOnly();
    } else {
      continue;
    }
    if (!w->isVisible() || !isAncestorOf(w)) return std::nullopt;
    // Mapped into this widget's coordinates, the ones focus_ is kept in.
    const QRect box(w->mapTo(this, QPoint(0, 0)), w->size());
    if (!focus_.has_value() || !QRectF(box).contains(*focus_)) return std::nullopt;
    if (found != nullptr) *found = w;
    return field;
  }
  return std::nullopt;
}

void KelvoHoldLoupe::sayHint() {
  std::optional<QString> next;
  // A late call from the hint timer or the clipboard finds focus_ empty, so next is empty too and
  // nothing shows after the hold.
  if (focus_.has_value()) next = loupeHint(fieldUnder(nullptr), canPaste_);
  if (next == hint_) return;
  hint_ = next;
  if (layer_) layer_->setHint(hint_);
}

// With this object as context, the pending call is dropped if the loupe is destroyed first.
void KelvoHoldLoupe::readClipboard() {
  // The clipboard answers on a later turn; by then the hold may be over.
  QTimer::singleShot(0, this, [this] {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    canPaste_ = clipboard != nullptr && !clipboard->text().isEmpty();
    sayHint();
  });
}

void KelvoHoldLoupe::release() {
  if (!hint_.has_value()) return;
  QWidget* field = nullptr;
  // Looked up again because the focus may have moved since the hint was set.
  if (!fieldUnder(&field).has_value() || field == nullptr) return;
  // Any other wording copies, including "Release to copy/paste". The literal has to match the text
  // from loupeHint exactly.
  const bool paste = *hint_ == QStringLiteral("Release to paste");
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    paste ? line->paste() : line->copy();
  } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
    paste ? text->paste() : text->copy();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
    paste ? plain->paste() : plain->copy();
  }
}

void KelvoHoldLoupe::refreshSource() {
  if (!layer_) return;
  if (!focus_.has_value()) {
    layer_->setFocusPoint(std::nullopt, {});
    return;
  }
  const double side = sourceSide();
  // Rounds outwards to whole units, so the region can be slightly larger than the side.
  const QRect region = QRectF(*focus_ - QPointF(side / 2, side / 2), QSizeF(side, side)).toAlignedRect();
  // The picture under the lenses, without the lenses themselves.
  QWidget* top = window();
  const QRect inWindow(mapTo(top, region.topLeft()), region.size());
  const QRect visible = inWindow.intersected(top->rect());
  const double ratio = top->devicePixelRatioF();
  // Sized in device pixels; with the ratio set, the painter below still works in logical units.
  QImage source((QSizeF(region.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  source.setDevicePixelRatio(ratio);
  // Whatever part of the region lies outside the window stays white.
  source.fill(Qt::white);
  if (!visible.isEmpty()) {
    layer_->setGrabbing(true);
    const QPixmap part = top->grab(visible);
    layer_->setGrabbing(false);
    QPainter p(&source);
    // Shifts the clipped part back into place. A region starting at x = -30 is grabbed from 0 and
    // drawn at 30, so the finger's point stays in the middle.
    p.drawPixmap(visible.topLeft() - inWindow.topLeft(), part);
  }
  layer_->setFocusPoint(focus_, source);
}

}  // namespace kelvo
