/*
 * Builds the tile of one trashed item from layers: the picture, the wash, the badge and the tick
 * button, created in that order so that later ones lie on top. The tick state is fixed at
 * construction, so showing a changed state takes a new tile. Clicks on the button go to onTick,
 * while the other layers let the mouse through to the tile's own tap and long press. resizeEvent
 * places every layer.
 */
#include "trash_picture_tile.h"

#include "icon_button.h"
#include "text/plain_label.h"
#include "theme_controller.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {
namespace {

constexpr int kRadius = 8;

class Wash final : public QWidget {
 public:
  explicit Wash(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The colour is looked up at each paint, so a repaint after a theme change uses the new one.
    QColor colour = themeOf(this).scheme.primary;
    colour.setAlphaF(0.35);
    painter.fillRect(rect(), colour);
  }
};

void shadowed(QWidget* widget) {
  auto* shadow = new QGraphicsDropShadowEffect(widget);
  shadow->setBlurRadius(3);
  // Without an offset the blur spreads evenly around the widget, which sets it off from the
  // picture on all sides.
  shadow->setOffset(0, 0);
  shadow->setColor(Qt::black);
  widget->setGraphicsEffect(shadow);
}

}  // namespace

TrashPictureTile::TrashPictureTile(TrashRow row, QWidget* picture, bool ticked, std::function<void()> onTick,
                                   std::function<void()> onTap, std::function<void()> onLongPress, QWidget* parent)
    : TapArea(parent), row_(std::move(row)), picture_(picture), ticked_(ticked) {
  setAccessibleName(row_.name + QStringLiteral(", goes ") + row_.goesIn());
  setAccessibleDescription(ticked_ ? QStringLiteral("selected") : QString());
  setOnTap(std::move(onTap));
  setOnLongPress(std::move(onLongPress));
  // The tile becomes the picture's parent and so deletes it along with itself; the caller must not
  // delete it separately afterwards.
  picture_->setParent(this);
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  wash_ = new Wash(this);
  wash_->setVisible(ticked_);

  auto* badge = plainLabel(badgeText(), this);
  badge->setObjectName(QStringLiteral("goes"));
  badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font = badge->font();
  font.setPixelSize(10);
  badge->setFont(font);
  badge->setStyleSheet(QStringLiteral("color: white; background: rgba(48, 48, 48, 200); border-radius: 4px; "
                                      "padding: 1px 4px;"));
  // The size is taken after the font and style are set, because resizeEvent places the badge by
  // its width and height.
  badge->adjustSize();
  badge_ = badge;

  tick_ = new IconButton(ticked_ ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                         ticked_ ? QStringLiteral("Untick") : QStringLiteral("Tick"), this);
  tick_->setButtonSize(32);
  tick_->setGlyphSize(22);
  followColour(tick_, QStringLiteral("foreground"), ticked_ ? ThemeColour(&ColorScheme::primary) : ThemeColour(Qt::white),
               [tick = tick_](const QColor& c) { tick->setForeground(c); });
  shadowed(tick_);
  connect(tick_, &QAbstractButton::clicked, this, [onTick = std::move(onTick)] {
    if (onTick) onTick();
  });
}

QString TrashPictureTile::badgeText() const { return QStringLiteral("goes ") + row_.goesIn(); }

void TrashPictureTile::resizeEvent(QResizeEvent*) {
  picture_->setGeometry(rect());
  wash_->setGeometry(rect());
  // In a tile 100 high, a badge 18 high gets y = 78, and the picture's bottom margin below becomes
  // 100 - 78 + 2 = 24.
  badge_->move(width() - badge_->width() - 4, height() - badge_->height() - 4);
  // The picture keeps what it draws at its bottom (a name, a length) above
  // the badge's band, told by its bottom margin.
  picture_->setContentsMargins(0, 0, 0, height() - badge_->y() + 2);
  tick_->move(width() - tick_->width(), 0);
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  // The mask cuts the child widgets along with the tile and does not scale with it, so it is built
  // again at each resize.
  setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

}  // namespace kelvo
