/*
 * Draws an action tile as a rounded fill, a symbol and centred label lines. What decides the size
 * happens in the constructor: the label is broken into lines, their number gives the height, and
 * the size is fixed. Painting only reads the stored lines and the button's state, so a theme
 * change brings new colours but keeps the line breaks.
 */
#include "ui/small_action.h"

#include "paint/painting.h"
#include "text/text_lines.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QPainter>

#include <cmath>

namespace kelvo {
namespace {

constexpr int kPadding = 8;   // around the content
constexpr int kIcon = 22;
constexpr int kGap = 4;       // between the symbol and the label
constexpr double kRadius = 12;

}  // namespace

SmallAction::SmallAction(QString icon, QString label, std::function<void()> onTap, bool destructive, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), label_(std::move(label)), destructive_(destructive) {
  setObjectName(QStringLiteral("SmallAction"));
  setAccessibleName(label_);
  setCursor(Qt::PointingHandCursor);
  // Read before the next line moves onTap away. The enabled state also decides contentOpacity.
  setEnabled(static_cast<bool>(onTap));
  if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
  const TextStyle& style = themeOf(this).text.labelSmall;
  setFont(style.font());
  lineHeight_ = style.size * 1.2;
  // Measured after setFont and before setFixedSize, because sizeHint counts these lines. The label
  // gets 76 - 2 * 8 = 60.
  lines_ = linesWithin(label_, font(), kWidth - 2 * kPadding, 2);
  setFixedSize(sizeHint());
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

QSize SmallAction::sizeHint() const {
  // An empty label still gets the room of one line. Two lines of 13.2 make 26.4, rounded up to 27,
  // for a height of 8 + 22 + 4 + 27 + 8 = 69.
  const int text = static_cast<int>(std::ceil(lineHeight_ * double(std::max<qsizetype>(1, lines_.size()))));
  return QSize(kWidth, kPadding + kIcon + kGap + text + kPadding);
}

void SmallAction::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = themeOf(this).scheme;
  const QColor fill = destructive_ ? scheme.errorContainer : scheme.secondaryContainer;
  const QColor ink = destructive_ ? scheme.error : scheme.onSecondaryContainer;
  painter.setOpacity(contentOpacity());
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, kRadius, kRadius);
  if (isEnabled() && (isDown() || underMouse())) {
    painter.setBrush(withAlpha(ink, isDown() ? 0.12 : 0.08));
    painter.drawRoundedRect(box, kRadius, kRadius);
  }
  drawGlyph(painter, QRectF((width() - kIcon) / 2.0, kPadding, kIcon, kIcon), icon_, kIcon, ink);
  painter.setPen(ink);
  double top = kPadding + kIcon + kGap;
  for (const QString& line : lines_) {
    // The box is 68 wide, more than the 60 the lines were broken for.
    painter.drawText(QRectF(kPadding / 2.0, top, width() - kPadding, lineHeight_), Qt::AlignCenter, line);
    top += lineHeight_;
  }
}

}  // namespace kelvo
