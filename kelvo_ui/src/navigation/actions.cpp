/*
 * Provides a bar button and a pop-up menu that opens under an anchor and answers with a value.
 * showKelvoPopupMenu pushes a MenuRoute, whose builder makes the rows and puts them in a
 * MenuPanel. A click on a MenuRow closes the route with that row's value, which comes back as the
 * result of the awaited push. The panel's fill and the rows' hover layer are read from the theme
 * at each paint, while fonts and the shadow are set once, when the widgets are made.
 */
#include "navigation/actions.h"

#include "navigation/routes.h"
#include "navigator.h"
#include "paint/neon_icon.h"
#include "text/plain_label.h"
#include "controls/control.h"
#include "theme_controller.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {

namespace {

class MenuRow final : public QAbstractButton {
 public:
  MenuRow(std::any value, QWidget* leading, const QString& label) : value_(std::move(value)) {
    const ThemeData& theme = themeOf(this);
    setText(label);
    setAccessibleName(label);
    setFixedHeight(56);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(0);
    if (leading != nullptr) {
      // The leading widget and the label let the mouse through, so a press anywhere on the row
      // reaches the button itself.
      leading->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->addWidget(leading, 0, Qt::AlignVCenter);
      row->addSpacing(16);
    }
    auto* text = plainLabel(label);
    text->setTextFormat(Qt::PlainText);
    styleLabel(text, theme.text.titleMedium.withWeight(600), &ColorScheme::onSurface);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 1);
    connect(this, &QAbstractButton::clicked, this, [this] { closeRouteOf(this, value_); });
  }
  // The panel's column is as wide as its widest row, so 160 is also the least width a menu with
  // rows asks for.
  QSize sizeHint() const override { return QSize(std::max(layout()->sizeHint().width(), 160), 56); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!(isDown() || underMouse() || hasFocus())) return;
    QPainter painter(this);
    QColor layer = themeOf(this).scheme.onSurface;
    layer.setAlphaF(isDown() ? 0.12F : 0.08F);
    painter.fillRect(rect(), layer);
  }

 private:
  std::any value_;
};

// The menu's panel: the pop-up menu colour, radius 16.
class MenuPanel final : public QWidget {
 public:
  explicit MenuPanel(const std::vector<QAbstractButton*>& rows) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    for (QAbstractButton* row : rows) column->addWidget(row);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(themeOf(this).popupMenu.elevation * 2);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 0x40));
    setGraphicsEffect(shadow);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeData& theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.popupMenu.color.isValid() ? theme.popupMenu.color : theme.scheme.surface);
    painter.drawRoundedRect(QRectF(rect()), theme.popupMenu.radius, theme.popupMenu.radius);
  }
};

// A menu under its anchor's bottom edge, its right side on the anchor's
// right side, kept inside the window.
class MenuRoute final : public PopupRoute {
 public:
  MenuRoute(PageBuilder builder, QWidget* anchor)
      : PopupRoute(std::move(builder), Options{.kind = Kind::Popup, .barrierColor = QColor(),
                                               .barrierDismissible = true, .barrierLabel = QStringLiteral("Close menu")}),
        anchor_(anchor) {}

  QRect contentPlacement(const QRect& area, const QWidget& content) const override {
    const QSize size = content.sizeHint().boundedTo(area.size());
    QRect r(QPoint(0, 0), size);
    if (anchor_ != nullptr && entry() != nullptr) {
      // The anchor and the entry need not contain each other, so the point goes through the
      // coordinates of the window, which both must share.
      const QPoint bottomRight = anchor_->mapTo(anchor_->window(), QPoint(anchor_->width(), anchor_->height()));
      const QPoint inEntry = entry()->mapFrom(entry()->window(), bottomRight);
      // QRect counts its right edge as left + width - 1, so an anchor ending at 400 gives a right
      // of 399, and a menu 160 wide starts at 240.
      r.moveTopRight(QPoint(inEntry.x() - 1, inEntry.y()));
    } else {
      r.moveTopRight(area.topRight());
    }
    // std::clamp needs an upper bound that is not below the lower one. In an area from 0 to 399
    // with a menu 400 wide, right minus width is -1, which max raises to 0.
    r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width())));
    r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height())));
    return r;
  }

 private:
  // Cleared by Qt when the anchor is destroyed; contentPlacement then uses the area's top right
  // corner.
  QPointer<QWidget> anchor_;
};

}  // namespace

BarAction::BarAction(const QString& icon, const QString& label, std::function<void()> onPressed, QWidget* parent)
    : IconButton(icon, label, parent), label_(label), onPressed_(std::move(onPressed)) {
  setAccessibleName(label);
  // A click and a choice in the bar's overflow menu both end in press, so the handler runs the
  // same way from either.
  connect(this, &QAbstractButton::clicked, this, [this] { press(); });
}

QAbstractButton* kelvoMenuRow(std::any value, QWidget* leading, const QString& label) {
  return new MenuRow(std::move(value), leading, label);
}

QAbstractButton* kelvoIconMenuItem(std::any value, const QString& icon, const QString& label) {
  return kelvoMenuRow(std::move(value), new KelvoIconCircle(icon, themeOf().scheme.primary, 40), label);
}

QCoro::Task<std::any> showKelvoPopupMenu(QWidget* anchor, std::function<std::vector<QAbstractButton*>()> rows) {
  Navigator* navigator = anchor != nullptr ? Navigator::of(anchor, true) : nullptr;
  if (navigator == nullptr) co_return std::any();
  auto route = std::make_unique<MenuRoute>([rows = std::move(rows)] { return new MenuPanel(rows()); }, anchor);
  auto pushed = navigator->push(std::move(route));
  std::any answer = co_await std::move(pushed);
  co_return answer;
}

}  // namespace kelvo
