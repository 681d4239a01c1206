#include "ui/camera_tile.h"

#include "services/camera_roll.h"
#include "services/media_facts.h"
#include "text/plain_label.h"
#include "ui/roll_picture.h"
#include "ui/size_tag.h"

#include "background.h"
#include "controls/control.h"
#include "text/text_lines.h"
#include "theme_controller.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

#include <optional>

namespace kelvo {
namespace {

constexpr double kRadius = 8;
constexpr int kFrame = 3;
constexpr double kFrameRadius = 11;
constexpr int kInsetSide = 44;
constexpr int kInsetBorder = 2;
constexpr int kInsetGap = 6;
constexpr int kEdge = 4;

// A child made after its parent was shown is shown with it.
void reveal(QWidget* child) {
  if (child->parentWidget() && child->parentWidget()->isVisible()) child->show();
}

// A child that goes while its tile stays.
template <class W>
void drop(W*& widget) {
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
  widget = nullptr;
}

void passMouseThrough(QWidget* widget) {
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A black box rounded at 8 with a white icon of 14 and, when given, a white
// text of 12 beside it.
class Badge final : public QWidget {
 public:
  Badge(const QString& icon, std::optional<QString> text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CameraBadge"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(2);
    auto* glyph = plainLabel(icon, this);
    glyph->setObjectName(QStringLiteral("badgeIcon"));
    styleGlyph(glyph, 14, Qt::white);
    row->addWidget(glyph);
    text_ = plainLabel(this);
    text_->setObjectName(QStringLiteral("badgeText"));
    QFont font = text_->font();
    font.setPixelSize(12);
    text_->setFont(font);
    // White in whatever holds the tile, a button's face included (the
    // trash screen's tile), where an uncoloured role would be the theme's.
    colourText(text_, QColor(Qt::white));
    row->addWidget(text_);
    setText(std::move(text));
    passMouseThrough(this);
  }

  void setText(std::optional<QString> text) {
    text_->setText(text.value_or(QString()));
    text_->setVisible(text.has_value());
    adjustSize();
    if (QWidget* holder = parentWidget()) QCoreApplication::postEvent(holder, new QEvent(QEvent::LayoutRequest));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedShape(QRectF(rect()), 8), Qt::black);
  }

 private:
  QLabel* text_;
};

QCoro::Task<void> showLength(QPointer<Badge> badge, QString path) {
  auto asking = MediaFacts::instance().length(path);
  const std::optional<MediaFacts::Length> length = co_await std::move(asking);
  if (badge && length) badge->setText(lengthText(*length));
}

// A video's length: at once when it is known, else the play icon alone
// while it is learnt (and for good when it cannot be).
Badge* lengthBadge(const CameraEntry& entry, QWidget* parent) {
  const QString path = entry.item().path();
  const std::optional<MediaFacts::Length> known = MediaFacts::instance().knownLength(path);
  auto* badge = new Badge(QStringLiteral("play_arrow"), known ? std::optional(lengthText(*known)) : std::nullopt, parent);
  badge->setObjectName(QStringLiteral("lengthBadge"));
  if (!known) startLogged(showLength(QPointer<Badge>(badge), path), "camera tile");
  return badge;
}

// A name centred in at most two lines, the second ending in an ellipsis
// when the name is longer.
class NameLabel final : public QLabel {
 public:
  NameLabel(const QString& name, QWidget* parent) : QLabel(name, parent) {
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("name"));
    const ThemeData& theme = themeOf(this);
    styleLabel(this, theme.text.labelSmall, &ColorScheme::onSurface);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The lines as drawn at `width`.
  QStringList lines(int width) const { return linesWithin(text(), font(), width, 2); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return int(lines(width).size()) * fontMetrics().lineSpacing(); }
  QSize sizeHint() const override { return {width(), heightForWidth(std::max(1, width()))}; }
  QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    int y = 0;
    const int step = fontMetrics().lineSpacing();
    for (const QString& line : lines(width())) {
      painter.drawText(QRect(0, y, width(), step), Qt::AlignHCenter | Qt::AlignVCenter, line);
      y += step;
    }
  }
};

// Reacts to taps and long presses over the whole tile, drawing the kit's
// press layer in the tile's rounded shape while pressed.
class PressArea final : public TapArea {
 public:
  PressArea(std::function<void()> onTap, std::function<void()> onLongPress, QWidget* parent) : TapArea(parent) {
    setObjectName(QStringLiteral("tilePress"));
    setOnTap(std::move(onTap));
    setOnLongPress(std::move(onLongPress));
    setInkShape([](const QRectF& box) { return roundedShape(box, kRadius); });
    setAttribute(Qt::WA_TransparentForMouseEvents, !hasCallback() && !hasLongPress());
  }
};

// The plain tile: the picture, the size tag, a sound's name or a video's
// length, and the press area over them.
class PlainTile final : public QWidget {
 public:
  PlainTile(const CameraEntry& entry, std::function<void()> onTap, std::function<void()> onLongPress, QWidget* parent)
      : QWidget(parent) {
    setObjectName(QStringLiteral("tile"));
    const CameraItem& item = entry.item();
    picture_ = new RollPicture(item.path(), item.kind(), CameraTile::kDecodeWidth, kRadius, this);
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tag_ = new SizeTag(entry, this);
    tag_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (item.kind() == CameraKind::audio) name_ = new NameLabel(item.name(), this);
    if (item.kind() == CameraKind::video) length_ = lengthBadge(entry, this);
    press_ = new PressArea(std::move(onTap), std::move(onLongPress), this);
    press_->setAccessibleName(item.name());
  }

  // Shows another entry as a new tile of it would.
  void repoint(const CameraEntry& entry, std::function<void()> onTap, std::function<void()> onLongPress) {
    const CameraItem& item = entry.item();
    picture_->setSource(item.path(), item.kind(), false);
    tag_->setEntry(entry);
    if (item.kind() == CameraKind::audio) {
      if (name_) name_->setText(item.name());
      else reveal(name_ = new NameLabel(item.name(), this));
    } else {
      drop(name_);
    }
    // A length still being learnt belongs to the old badge, which goes.
    drop(length_);
    if (item.kind() == CameraKind::video) reveal(length_ = lengthBadge(entry, this));
    press_->setOnTap(std::move(onTap));
    press_->setOnLongPress(std::move(onLongPress));
    press_->setAttribute(Qt::WA_TransparentForMouseEvents, !press_->hasCallback() && !press_->hasLongPress());
    press_->setAccessibleName(item.name());
    place();
  }
  bool pressed() const { return press_->isDown(); }
  // The band at the bottom that the tile's name and length keep clear of
  // (0: they sit at the usual edge).
  void setBottomRoom(int room) {
    if (room == bottomRoom_) return;
    bottomRoom_ = room;
    place();
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override { place(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedShape(QRectF(rect()), kRadius), themeOf(this).scheme.surfaceContainerHighest);
  }

 private:
  void place() {
    picture_->setGeometry(rect());
    tag_->move(kEdge, kEdge);
    const int floor = height() - std::max(kEdge, bottomRoom_);
    if (name_) {
      const int width = std::max(1, this->width() - 2 * kEdge);
      const int height = name_->heightForWidth(width);
      name_->setGeometry(kEdge, floor - height, width, height);
    }
    if (length_) length_->move(kEdge, floor - length_->height());
    press_->setGeometry(rect());
    press_->raise();
  }

  RollPicture* picture_;
  SizeTag* tag_;
  NameLabel* name_ = nullptr;
  Badge* length_ = nullptr;
  PressArea* press_;
  int bottomRoom_ = 0;
};

// The partner's picture in a circle with a white border.
class Inset final : public QWidget {
 public:
  Inset(const CameraItem& partner, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dualInset"));
    setFixedSize(kInsetSide, kInsetSide);
    const int inner = kInsetSide - 2 * kInsetBorder;
    auto* picture = new RollPicture(partner.path(), partner.kind(), CameraTile::kInsetDecodeWidth, inner / 2.0, this);
    picture->setGeometry(kInsetBorder, kInsetBorder, inner, inner);
    passMouseThrough(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(pillShape(QRectF(rect())), Qt::white);  // a circle: the inset is square
  }
};

}  // namespace

QString lengthText(std::chrono::microseconds length) {
  const long long seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(length).count());
  const auto twoDigits = [](long long n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  if (seconds < 3600) return QString::number(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
  return QString::number(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':') +
         twoDigits(seconds % 60);
}

CameraTile::CameraTile(CameraEntry entry, std::function<void()> onTap, std::function<void()> onLongPress,
                       CameraRoll* roll, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), roll_(roll) {
  setObjectName(QStringLiteral("CameraTile"));
  tile_ = new PlainTile(entry_, std::move(onTap), std::move(onLongPress), this);
  showPartner();
  connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

bool CameraTile::repoint(CameraEntry entry, std::function<void()> onTap, std::function<void()> onLongPress) {
  // A press under way stays with the entry it began on.
  auto* plain = static_cast<PlainTile*>(tile_);
  if (plain->pressed()) return false;
  entry_ = std::move(entry);
  plain->repoint(entry_, std::move(onTap), std::move(onLongPress));
  showPartner();
  update();
  return true;
}

void CameraTile::showPartner() {
  const CameraItem& item = entry_.item();
  std::optional<CameraItem> partner;
  if (item.side() == QStringLiteral("back")) partner = (roll_ ? *roll_ : CameraRoll::instance()).pairOf(item);
  dual_ = partner.has_value();
  drop(inset_);
  if (dual_) {
    reveal(inset_ = new Inset(*partner, this));
    if (!badge_) {
      badge_ = new Badge(QStringLiteral("switch_video"), QStringLiteral("DUAL"), this);
      badge_->setObjectName(QStringLiteral("dualBadge"));
      reveal(badge_);
    }
  } else {
    drop(badge_);
  }
  setAccessibleName(item.name());
  place();
}

void CameraTile::resizeEvent(QResizeEvent*) { place(); }

bool CameraTile::event(QEvent* event) {
  if (event->type() == QEvent::ContentsRectChange) place();
  return QWidget::event(event);
}

void CameraTile::place() {
  static_cast<PlainTile*>(tile_)->setBottomRoom(contentsMargins().bottom());
  if (!dual_) {
    tile_->setGeometry(rect());
    return;
  }
  tile_->setGeometry(rect().adjusted(kFrame, kFrame, -kFrame, -kFrame));
  inset_->move(width() - kInsetGap - inset_->width(), height() - kInsetGap - inset_->height());
  badge_->move(width() - kEdge - badge_->width(), kEdge);
  inset_->raise();
  badge_->raise();
}

void CameraTile::paintEvent(QPaintEvent*) {
  if (!dual_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, QColor::fromRgba(0xFFFF66F5));
  gradient.setColorAt(0.5, QColor::fromRgba(0xFF5F5BFF));
  gradient.setColorAt(1, QColor::fromRgba(0xFF43A047));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRoundedRect(QRectF(rect()), kFrameRadius, kFrameRadius);
}

}  // namespace kelvo
