/*
 * Asks which mirror or quarter turn to use by showing the player's picture in each candidate
 * shape. askShape puts a ShapeCards widget into a dialog frame; ShapeCards makes one Card per
 * candidate and a plain button below the row. Each card has the shared player create a view of its
 * own and gives it the card's shape. A tap closes the route with that card's ShapeChoice, which
 * travels back through kelvoDialog to the awaiting caller.
 */
#include "ui/shape_dialog.h"

#include "controls/control.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "text_style.h"
#include "theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {
namespace {

constexpr int kCardHeight = 140;
constexpr int kCardRadius = 12;

// One card: the live picture in its shape, 140 high, rounded, over its
// bold label; a tap closes the dialog with the card's shape.
class Card final : public TapArea {
 public:
  Card(VideoPlayer* player, ShapeCard card, QWidget* parent) : TapArea(parent), shape_(card.shape) {
    // The aspect is read once, here; 16:9 stands in while the player reports none.
    const double aspect = player->value().aspectRatio > 0 ? player->value().aspectRatio : 16.0 / 9.0;
    // An odd number of quarter turns swaps width and height: 16:9 (1.78) turned once becomes 9:16
    // (0.56), while two turns leave it alone.
    aspect_ = shape_.turns % 2 == 1 ? 1.0 / aspect : aspect;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    box_ = new QWidget(this);
    box_->setFixedHeight(kCardHeight);
    // The box, the view and the label let the mouse through, so a tap on them lands on the card
    // itself.
    box_->setAttribute(Qt::WA_TransparentForMouseEvents);
    view_ = player->createView(box_);
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    player->setViewShape(view_, viewShapeOf(shape_.mirror, shape_.turns));
    // The layout settles the box's width only later, so the view is placed on each resize of the
    // box.
    box_->installEventFilter(this);
    column->addWidget(box_);
    auto* label = new QLabel(card.label, this);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    styleLabel(label, themeOf(this).text.labelLarge.withWeight(700), &ColorScheme::onSurface);
    column->addWidget(label);
    setAccessibleName(card.label);
    setOnTap([this] { closeRouteOf(this, shape_); });
  }
  const ShapeChoice& shape() const { return shape_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::Resize) place();
    return TapArea::eventFilter(watched, event);
  }

 private:
  // Centres the largest rectangle of aspect_ that fits the box. A 200 x 140 box with 16:9 gives
  // 200 x 112.5, floored to 200 x 112 and placed 14 from the top.
  void place() {
    QSizeF size(aspect_, 1);
    size.scale(QSizeF(box_->size()), Qt::KeepAspectRatio);
    const QSize whole(int(std::floor(size.width())), int(std::floor(size.height())));
    view_->setGeometry(QRect(QPoint((box_->width() - whole.width()) / 2, (box_->height() - whole.height()) / 2),
                             whole));
    // The mask is in the view's own coordinates and follows its size, so it is made anew after
    // each setGeometry.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(view_->rect()), kCardRadius, kCardRadius);
    view_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
  }

  ShapeChoice shape_;
  double aspect_ = 1;
  QWidget* box_ = nullptr;
  QWidget* view_ = nullptr;
};

}  // namespace

VideoViewShape viewShapeOf(Mirror mirror, int turns, const std::optional<CropRect>& crop) {
  VideoViewShape shape;
  shape.flipAcross = mirror == Mirror::selfie;
  shape.flipDown = mirror == Mirror::vertical;
  shape.quarterTurns = turns;
  if (crop) shape.crop = QRectF(crop->left, crop->top, crop->width(), crop->height());
  return shape;
}

// Each card carries the current mirror along, so its picture shows the turn together with the
// mirror already chosen.
std::vector<ShapeCard> turnCards(Mirror mirror) {
  return {{QStringLiteral("Right\n(90°)"), {mirror, 1}},
          {QStringLiteral("Upside down\n(180°)"), {mirror, 2}},
          {QStringLiteral("Left\n(90°)"), {mirror, 3}}};
}

std::vector<ShapeCard> mirrorCards(int turns) {
  return {{QStringLiteral("Selfie\n(left to right)"), {Mirror::selfie, turns}},
          {QStringLiteral("Vertical\n(top to bottom)"), {Mirror::vertical, turns}}};
}

ShapeCards::ShapeCards(VideoPlayer* player, std::vector<ShapeCard> cards, QString noneLabel, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  for (ShapeCard& card : cards) {
    auto* each = new Card(player, std::move(card), this);
    row->addWidget(each, 1);
    cards_.push_back(each);
  }
  column->addLayout(row);
  // This answers (none, 0) whatever the cards carry, so a caller must take over only the half it
  // asked about.
  auto* none = closingButton(noneLabel, ButtonKind::Text, ShapeChoice{});
  none_ = none;
  column->addWidget(none, 0, Qt::AlignHCenter);
}

QSize ShapeCards::sizeHint() const { return QSize(400, kCardHeight + 40 + 8 + 48); }

QCoro::Task<std::optional<ShapeChoice>> askShape(const QWidget* context, VideoPlayer* player, QString title,
                                                 std::vector<ShapeCard> cards, QString noneLabel) {
  KelvoDialogOptions options;
  // The builder holds copies of the title, cards and label, but only a pointer to the player,
  // which must outlive the dialog.
  options.builder = [player, title, cards, noneLabel]() -> QWidget* {
    return new KelvoDialogFrame(
        {.title = dialogText(title), .content = new ShapeCards(player, cards, noneLabel), .actions = {}});
  };
  options.dismissible = true;
  auto asking = kelvoDialog<ShapeChoice>(context, std::move(options));
  co_return co_await std::move(asking);
}

}  // namespace kelvo
