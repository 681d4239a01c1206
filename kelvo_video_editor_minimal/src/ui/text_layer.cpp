/*
 * Lays out, draws and hit-tests text overlays, both on a live widget and into an export picture.
 * captionBox is the shared geometry: drawCaption paints by it and textAt finds the overlay under
 * the mouse by it. Places are fractions of the layer and fonts follow its shorter side, so a
 * layout carries over to other sizes. TextLayer moves its own copy of the texts during a drag and
 * reports index and place through its Actions; the owner hands lists in through setTexts.
 */
#include "ui/text_layer.h"

#include "services/camera_media.h"
#include "services/tga.h"
#include "text_style.h"

#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kelvo {
namespace {

constexpr double kMaxWidth = 0.9;
constexpr double kPadX = 8, kPadY = 4, kRadius = 8;
constexpr double kShadowBlur = 3;
constexpr double kShadowAlpha = 0.54;
constexpr double kExportSide = 1920;
constexpr double kDragSlop = 4;

// The height is 6 % of the shorter side times the chosen size: 360 x 640 at size 1 gives 21.6,
// rounded to 22. The floor of 1 is needed because Qt refuses a pixel size of 0.
QFont captionFont(const Caption& caption, QSizeF size) {
  QFont font = TextStyle{}.font();
  font.setWeight(QFont::Bold);
  font.setPixelSize(std::max(1, int(std::lround(0.06 * std::min(size.width(), size.height()) * caption.choice.size()))));
  return font;
}

QSizeF textSize(const QString& text, const QFont& font, double width) {
  const QFontMetricsF metrics(font);
  // The 1e6 height is only room to wrap into; the returned bounds are those of the text.
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, text);
  return bounds.size();
}

void drawCaption(QPainter& painter, const Caption& caption, QSizeF size) {
  if (caption.choice.text().isEmpty()) return;
  const QFont font = captionFont(caption, size);
  const QRectF box = captionBox(caption, size);
  const QRectF textArea = box.adjusted(kPadX, kPadY, -kPadX, -kPadY);
  if (caption.choice.boxed()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(caption.choice.colour()));
    painter.drawRoundedRect(box, kRadius, kRadius);
  }
  painter.setFont(font);
  const int flags = Qt::AlignCenter | Qt::TextWordWrap;
  if (!caption.choice.boxed()) {
    // One black shadow at 54 %, not offset, blurred by 3: a few soft
    // passes around the letters.
    QColor shadow(0, 0, 0);
    const int passes = 8;
    shadow.setAlphaF(float(kShadowAlpha / 3));
    painter.setPen(shadow);
    for (int i = 0; i < passes; ++i) {
      // The eight passes lie on a circle of radius 1.5, each at alpha 0.18, and add up where they
      // overlap. Pass 0 is shifted right by 1.5, pass 2 down by 1.5.
      const double angle = 2 * std::numbers::pi * i / passes;
      painter.drawText(textArea.translated(std::cos(angle) * kShadowBlur / 2, std::sin(angle) * kShadowBlur / 2),
                       flags, caption.choice.text());
    }
  }
  painter.setPen(QColor::fromRgba(caption.choice.ink()));
  painter.drawText(textArea, flags, caption.choice.text());
}

}  // namespace

// On a 400 x 800 layer the text wraps at 360 - 16 = 344. A text of 100 x 30 gets a box of 116 x
// 38; at place (0.5, 0.3) its centre is (200, 240) and its top left corner (142, 221). Only the
// centre is tied to the place, so a box near the edge can reach past the layer.
QRectF captionBox(const Caption& caption, QSizeF size) {
  const QFont font = captionFont(caption, size);
  // The floor of 1 keeps the wrapping width positive on a very narrow layer.
  const double maxText = std::max(1.0, kMaxWidth * size.width() - 2 * kPadX);
  const QSizeF text = textSize(caption.choice.text(), font, maxText);
  const QSizeF box(std::min(kMaxWidth * size.width(), text.width() + 2 * kPadX), text.height() + 2 * kPadY);
  const QPointF centre(caption.x * size.width(), caption.y * size.height());
  return QRectF(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(), box.height());
}

void drawCaptions(QPainter& painter, QSizeF size, const std::vector<Caption>& texts) {
  // Saving and restoring keeps the hints, pen, brush and font set here from reaching the caller's
  // later drawing.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const Caption& caption : texts) drawCaption(painter, caption, size);
  painter.restore();
}

// Small layers are drawn larger and big ones are never shrunk: 360 x 640 gives 1920 / 640 = 3,
// 2560 x 1440 gives 1. An empty size also gives 1.
double wordsPictureRatio(QSizeF size) {
  const double longer = std::max(size.width(), size.height());
  return longer > 0 ? std::max(1.0, kExportSide / longer) : 1.0;
}

std::optional<QByteArray> wordsPicture(const std::vector<Caption>& texts, QSizeF size) {
  // This comes before the size check, so a layer without a size is no error when there is nothing
  // to draw.
  if (texts.empty()) return std::nullopt;
  if (size.width() <= 0 || size.height() <= 0) throw CameraMediaException(QStringLiteral("Could not draw the texts."));
  const double ratio = wordsPictureRatio(size);
  const QSize pixels(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw CameraMediaException(QStringLiteral("Could not draw the texts."));
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is converted and released.
    QPainter painter(&image);
    // The scale comes from the rounded pixel size, not from the ratio, so the layer's edges meet
    // the image's edges exactly. The texts are still laid out in layer units.
    painter.scale(double(pixels.width()) / size.width(), double(pixels.height()) / size.height());
    drawCaptions(painter, size, texts);
  }
  // Straight, not premultiplied, alpha.
  const QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
  // Frees the first image before the bytes are copied, so that three full-size buffers are not
  // held at once.
  image = QImage();
  if (straight.isNull()) throw CameraMediaException(QStringLiteral("Could not draw the texts."));
  QByteArray rgba;
  rgba.reserve(qsizetype(straight.width()) * straight.height() * 4);
  // Copies just width x 4 bytes of each scan line, which leaves the rows without gaps between
  // them.
  for (int y = 0; y < straight.height(); ++y)
    rgba.append(reinterpret_cast<const char*>(straight.constScanLine(y)), qsizetype(straight.width()) * 4);
  return tgaFromRgba(rgba, straight.width(), straight.height());
}

TextLayer::TextLayer(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(false);
}

void TextLayer::setTexts(std::vector<Caption> texts) {
  // An equal list costs no repaint, as when the owner hands back the places a drag has already set
  // here.
  if (texts == texts_) return;
  texts_ = std::move(texts);
  update();
}

std::optional<int> TextLayer::textAt(QPointF point) const {
  // Later texts are drawn over earlier ones, so the search runs from the last to the first.
  for (int i = int(texts_.size()) - 1; i >= 0; --i)
    if (captionBox(texts_[std::size_t(i)], QSizeF(size())).contains(point)) return i;
  return std::nullopt;
}

void TextLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawCaptions(painter, QSizeF(size()), texts_);
}

void TextLayer::mousePressEvent(QMouseEvent* event) {
  held_ = active_ ? textAt(event->position()) : std::nullopt;
  if (!held_) {
    event->ignore();  // the picture below takes it (play and pause)
    return;
  }
  last_ = event->position();
  dragged_ = false;
  event->accept();
}

void TextLayer::mouseMoveEvent(QMouseEvent* event) {
  if (!held_ || !active_ || width() <= 0 || height() <= 0) return;
  const QPointF delta = event->position() - last_;
  // Until the slop is passed last_ stays at the press, so the first real move includes the whole
  // way from there and the text does not lag behind the pointer.
  if (!dragged_ && std::hypot(delta.x(), delta.y()) < kDragSlop) return;
  dragged_ = true;
  last_ = event->position();
  Caption& moved = texts_[std::size_t(*held_)];
  // Pixels become fractions of the layer: 40 pixels on a width of 400 move the centre by 0.1.
  moved.x = std::clamp(moved.x + delta.x() / width(), 0.0, 1.0);
  moved.y = std::clamp(moved.y + delta.y() / height(), 0.0, 1.0);
  update();
  if (actions_.onMove) actions_.onMove(*held_, moved.x, moved.y);
}

void TextLayer::mouseReleaseEvent(QMouseEvent* event) {
  if (!held_) {
    event->ignore();
    return;
  }
  // The hold is cleared before a callback runs, so whatever the callback opens finds no text held.
  // If the layer was switched off since the press, the release ends the hold silently.
  const int index = *held_;
  held_.reset();
  if (!active_) return;
  if (dragged_) {
    if (actions_.onDragEnd) actions_.onDragEnd(index);
  } else if (actions_.onTap) {
    actions_.onTap(index);
  }
}

}  // namespace kelvo
