/*
 * Lays a caption out in a strip as wide as the video, paints it and encodes the pixels as TGA.
 * Every measure derives from one text size, so the layout, the strip's height and the painting
 * agree only while they all use the same video width and height. The layout works in strip
 * coordinates; the strip's top gives the offset into the video. Painting and encoding run together
 * on a worker.
 */
#include "ui/caption_picture.h"

#include "services/camera_media.h"
#include "services/tga.h"
#include "worker.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelvo {
namespace {

constexpr int kMaxLines = 3;
constexpr double kLineHeight = 1.25;
constexpr double kMarginFactor = 0.45;
constexpr double kBottomMargin = 0.08;
constexpr double kWrapWidth = 0.86;

// Taken from the shorter side, so 1920 × 1080 and 1080 × 1920 both give 60.
double textSize(int w, int h) { return std::min(w, h) / 18.0; }

QFont captionFont(int w, int h) {
  QFont font;
  font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji")});
  // Rounded and kept at 1 or more, as Qt refuses a pixel size of zero; line and box measures use
  // the unrounded size.
  font.setPixelSize(std::max(1, int(std::lround(textSize(w, h)))));
  font.setWeight(QFont::DemiBold);
  return font;
}

QImage drawCaption(const QString& text, int w, int h) {
  const int stripHeight = captionStripHeight(w, h);
  QImage image(w, stripHeight, QImage::Format_ARGB32_Premultiplied);
  // The null image is passed on, and captionPicture turns it into its exception.
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  const CaptionLayout layout = captionLayout(text, w, h);
  if (layout.lines.isEmpty()) return image;

  const QFont font = captionFont(w, h);
  const QFontMetricsF metrics(font);
  const double lineHeight = kLineHeight * textSize(w, h);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 153));
  painter.drawRoundedRect(layout.box, layout.margin, layout.margin);
  painter.setFont(font);
  painter.setPen(Qt::white);
  const double textLeft = layout.box.left() + layout.margin;
  const double textWidth = layout.box.width() - 2 * layout.margin;
  for (int i = 0; i < layout.lines.size(); ++i) {
    const QString& line = layout.lines[i];
    const double x = textLeft + (textWidth - metrics.horizontalAdvance(line)) / 2;
    const double top = layout.box.top() + layout.margin + i * lineHeight;
    // drawText takes the baseline, so the font's height is centred in the line first and its
    // ascent added.
    painter.drawText(QPointF(x, top + (lineHeight - metrics.height()) / 2 + metrics.ascent()), line);
  }
  return image;
}

}  // namespace

int captionStripHeight(int w, int h) {
  const double s = textSize(w, h);
  // For 1920 × 1080: 225 for the lines, 54 for the margins, 18 in reserve and 86.4 below make
  // 383.4, so 384 rows.
  const double wanted = kMaxLines * kLineHeight * s + 2 * kMarginFactor * s + 0.3 * s + kBottomMargin * h;
  // The small subtraction keeps a floating-point error from adding a row when the sum is whole, as
  // with 355 for 1000 × 1000.
  return std::min(h, int(std::ceil(wanted - 1e-9)));
}

int captionStripTop(int w, int h) { return h - captionStripHeight(w, h); }

CaptionLayout captionLayout(const QString& text, int w, int h) {
  CaptionLayout result;
  result.margin = kMarginFactor * textSize(w, h);
  if (text.trimmed().isEmpty()) return result;

  const QFont font = captionFont(w, h);
  const QFontMetricsF metrics(font);
  const double wrapWidth = kWrapWidth * w;
  QString laidOut = text;
  // QTextLayout breaks at a line separator; the swap is one character for one, so line positions
  // still index laidOut.
  laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(laidOut, font);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  double widest = 0;
  while (result.lines.size() < kMaxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(wrapWidth);
    const bool last = result.lines.size() == kMaxLines - 1;
    const bool more = line.textStart() + line.textLength() < laidOut.size();
    QString lineText;
    if (last && more) {
      // Everything left is joined into the third line before it is cut: "1", "2", "3", "4" on
      // separate lines end in "3 4…".
      const QString rest = laidOut.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
      lineText = metrics.elidedText(rest, Qt::ElideRight, wrapWidth);
      // The joined rest may fit uncut, yet the mark is still added; the width is capped below for
      // that.
      if (!lineText.endsWith(QChar(0x2026))) lineText += QChar(0x2026);
    } else {
      lineText = laidOut.mid(line.textStart(), line.textLength());
      lineText.remove(QChar::LineSeparator);
    }
    widest = std::max(widest, std::min(wrapWidth, metrics.horizontalAdvance(lineText)));
    result.lines.append(lineText);
  }
  layout.endLayout();

  const double stripHeight = captionStripHeight(w, h);
  const double boxWidth = widest + 2 * result.margin;
  const double boxHeight = result.lines.size() * kLineHeight * textSize(w, h) + 2 * result.margin;
  // The box hangs from the bottom margin and grows upward: one line at 1920 × 1080 is 129 high and
  // starts at 384 − 86.4 − 129 = 168.6.
  result.box = QRectF((w - boxWidth) / 2, stripHeight - kBottomMargin * h - boxHeight, boxWidth, boxHeight);
  return result;
}

QCoro::Task<QByteArray> captionPicture(QString text, int w, int h) {
  auto drawn = onWorker([text, w, h] {
    // This format undoes the premultiplied alpha and orders the bytes red, green, blue, alpha, as
    // tgaFromRgba expects.
    const QImage image = drawCaption(text, w, h).convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull() || image.sizeInBytes() == 0) throw CameraMediaException(QStringLiteral("Could not draw the caption."));
    QByteArray rgba;
    rgba.reserve(qsizetype(image.width()) * image.height() * 4);
    // Copied row by row at exactly four bytes a pixel, since tgaFromRgba rejects any other total.
    for (int y = 0; y < image.height(); ++y)
      rgba.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    return tgaFromRgba(rgba, image.width(), image.height());
  });
  co_return co_await std::move(drawn);
}

}  // namespace kelvo
