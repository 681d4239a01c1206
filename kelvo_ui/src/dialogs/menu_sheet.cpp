/*
 * Builds a scrolling column of tappable rows under an optional title, each row closing the sheet's
 * route with its own value. KelvoMenuSheet turns each MenuRow into a Tile, and the Tile paints its
 * own background while child widgets show the icon and texts. Values travel as std::any, so
 * neither class knows the type the caller chose. Heights depend on width because labels wrap, and
 * the sheet passes that question on to its scroll area.
 */
#include "dialogs/menu_sheet.h"

#include "controls/control.h"

#include "look/fitted_scroll_area.h"
#include "paint/neon_icon.h"
#include "text/elided_label.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvo {

namespace {

QColor orFallback(const QColor& colour, const QColor& fallback) { return colour.isValid() ? colour : fallback; }

// One row: the leading control or tinted circle, the label and subtitle,
// the trailing control; a tap closes the sheet with the row's value.
class Tile final : public QAbstractButton {
 public:
  // Reads what it needs from the row and keeps only the value, so the row may go away once the
  // tile is built.
  explicit Tile(const MenuRow& row) : value_(row.value) {
    const ThemeData& theme = themeOf(this);
    // Destructive wins over the row's own colour, and primary is the last resort. It is kept as a
    // ThemeColour so that followColour() below can hand the circle a new tint.
    const ThemeColour tint = row.destructive      ? ThemeColour(&ColorScheme::error)
                             : row.colour.isValid() ? ThemeColour(row.colour)
                                                    : ThemeColour(&ColorScheme::primary);
    const ThemeColour labelColour = row.destructive ? &ColorScheme::error : &ColorScheme::onSurface;
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(row.label);
    setText(row.label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(0);
    QWidget* leading = row.leading ? row.leading() : nullptr;
    // A leading builder may also return null; the row then gets the circle, just as if no builder
    // were set.
    if (leading == nullptr) {
      auto* circle = new KelvoIconCircle(row.icon, tint.now(), 40);
      followColour(circle, QStringLiteral("tint"), tint, [circle](const QColor& c) { circle->setColour(c); });
      leading = circle;
    }
    // Taps on the leading widget and the texts must fall through to the tile. The trailing widget
    // is not given this attribute, so a control there can take its own taps.
    leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(leading, 0, Qt::AlignVCenter);
    layout->addSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = plainLabel(row.label);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    styleLabel(label, theme.text.titleMedium.withWeight(700), labelColour);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(label);
    if (!row.subtitle.isEmpty()) {
      auto* subtitle = plainLabel(row.subtitle);
      subtitle->setTextFormat(Qt::PlainText);
      subtitle->setWordWrap(true);
      subtitle->setObjectName(QStringLiteral("Subtitle"));
      styleLabel(subtitle, theme.text.bodySmall,
                 ThemeColour([](const ThemeData& t) { return orFallback(t.scheme.onSurfaceVariant, t.scheme.onSurface); }));
      subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
      texts->addWidget(subtitle);
    }
    // The stretch gives the texts all spare width, which pushes a trailing widget to the row's
    // end.
    layout->addLayout(texts, 1);
    if (row.trailing) {
      if (QWidget* trailing = row.trailing()) {
        layout->addSpacing(12);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
      }
    }
    // A disabled button emits no clicked(), so such a row cannot close the sheet. The effect fades
    // the tile with its children, which paintEvent() alone could not do.
    setEnabled(row.enabled);
    if (!row.enabled) {
      auto* fade = new QGraphicsOpacityEffect(this);
      fade->setOpacity(0.45);
      setGraphicsEffect(fade);
    }
    // Makes Qt repaint when the pointer enters or leaves; paintEvent() relies on that for its
    // underMouse() test.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { closeRouteOf(this, value_); });
  }

  QSize sizeHint() const override { return layout()->sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

 protected:
  // Draws only the rounded surface and the state layer over it. A press shows at 0.12 and takes
  // precedence over hover or focus at 0.08; a disabled row gets no layer.
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& s = themeOf(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor surface = orFallback(s.surfaceContainerHighest, s.surface);
    surface.setAlphaF(0.45F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(surface);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
      QColor layer = s.onSurface;
      layer.setAlphaF(isDown() ? 0.12F : 0.08F);
      painter.setBrush(layer);
      painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }
  }

 private:
  std::any value_;
};

}  // namespace

// Tiles are added in row order, disabled ones included, so tiles_[i] belongs to rows[i]. Without a
// title no label is made and title_ stays null.
KelvoMenuSheet::KelvoMenuSheet(std::vector<MenuRow> rows, QString title, QWidget* parent) : QWidget(parent) {
  const ThemeData& theme = themeOf(this);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (!title.isEmpty()) {
    auto* label = new ElidedLabel(title);
    styleLabel(label, theme.text.titleLarge.withWeight(700), &ColorScheme::onSurface);
    label->setContentsMargins(8, 4, 8, 12);
    label->setObjectName(QStringLiteral("Title"));
    title_ = label;
    layout->addWidget(label);
  }
  for (const MenuRow& row : rows) {
    auto* tile = new Tile(row);
    tiles_.push_back(tile);
    // 4 above and 4 below each tile add up to 8 between neighbours.
    layout->addSpacing(4);
    layout->addWidget(tile);
    layout->addSpacing(4);
  }
  scroll_ = new FittedScrollArea(column, QMargins(12, 8, 12, 16));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);
}

int KelvoMenuSheet::heightForWidth(int width) const { return scroll_->heightForWidth(width); }

// 640 is the preferred width, and the height is worked out for that same width so that the two
// agree.
QSize KelvoMenuSheet::sizeHint() const { return QSize(640, heightForWidth(640)); }

}  // namespace kelvo
