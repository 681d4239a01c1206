/*
 * Shows the player's picture in a box fitted to its aspect, with a painted overlay of the same
 * size on top. The overlay turns mouse events into grab, drag and release calls on the page; the
 * page changes its rectangle through the crop geometry and tells the overlay to repaint. The
 * rectangle stays in fractions, so a resized box needs no conversion. The buttons end the page by
 * popping a result from the navigator. The player is borrowed, and letGo must run while it still
 * exists.
 */
#include "ui/crop_page.h"

#include "ui/on_dark_button.h"

#include "controls/control.h"
#include "controls/pulse.h"
#include "navigation/app_bar.h"
#include "navigator.h"
#include "text_style.h"
#include "ui/black_page.h"
#include "ui/video_scrubber.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kelvo {
namespace {

constexpr int kAreaMargin = 16;

QRectF pixelsOf(const CropRect& rect, QSizeF size) {
  return QRectF(QPointF(rect.left * size.width(), rect.top * size.height()),
                QPointF(rect.right * size.width(), rect.bottom * size.height()));
}

// The shade outside the rectangle, its outline and the corner marks; it
// takes the drags of the box.
class CropPainter final : public QWidget {
 public:
  explicit CropPainter(CropPage* page, QWidget* parent) : QWidget(parent), page_(page) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::CrossCursor);
  }
  // A drag pushed against a limit may leave the rectangle as it was; comparing with the one last
  // painted saves that repaint.
  void rectChanged() {
    if (painted_ && *painted_ == page_->rect()) return;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const CropRect rect = page_->rect();
    painted_ = rect;
    const QRectF box = pixelsOf(rect, QSizeF(size()));
    QPainterPath shade;
    // With the odd-even rule the area inside both rectangles counts twice and stays clear, so only
    // the surroundings are shaded.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(QRectF(this->rect()));
    shade.addRect(box);
    painter.fillPath(shade, QColor(0, 0, 0, int(std::lround(0.54 * 255))));
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    QPen corner(Qt::white, 5);
    corner.setCapStyle(Qt::SquareCap);
    painter.setPen(corner);
    const double l = 18;
    // The signs point both strokes inwards from their corner: the bottom-right mark uses -1, -1
    // and so runs left and up.
    const auto mark = [&painter, l](QPointF at, double sx, double sy) {
      painter.drawLine(at, at + QPointF(sx * l, 0));
      painter.drawLine(at, at + QPointF(0, sy * l));
    };
    mark(box.topLeft(), 1, 1);
    mark(box.topRight(), -1, 1);
    mark(box.bottomLeft(), 1, -1);
    mark(box.bottomRight(), -1, -1);
  }
  void mousePressEvent(QMouseEvent* event) override {
    last_ = event->position();
    page_->grab(last_);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPointF delta = event->position() - last_;
    // Moves on even when the rectangle is held at a limit, so the box follows as soon as the
    // pointer turns back instead of waiting for it to cover the overshoot. Without mouse tracking,
    // moves arrive only while a button is held.
    last_ = event->position();
    page_->drag(delta.x(), delta.y());
  }
  void mouseReleaseEvent(QMouseEvent*) override { page_->release(); }

 private:
  CropPage* page_;
  std::optional<CropRect> painted_;
  QPointF last_;
};

}  // namespace

CropPage::CropPage(VideoPlayer* player, double aspect, VideoViewShape shape, std::optional<CropRect> current,
                   QWidget* parent)
    : QWidget(parent), player_(player), aspect_(aspect > 0 ? aspect : 16.0 / 9.0), rect_(startingCrop(current)) {
  QVBoxLayout* column = blackPageColumn(this);
  auto* ok = new FilledPill(QStringLiteral("check"), QStringLiteral("OK"), QColor(0xFF2E7D32));
  ok_ = ok;
  connect(ok, &QAbstractButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) navigator->pop(CropResult{rect_});
  });
  column->addWidget(new KelvoAppBar({.title = QStringLiteral("Crop"),
                                     .actions = {new KelvoPulse(ok, 1200)},
                                     .background = QColor(Qt::black),
                                     .foreground = QColor(Qt::white)},
                                    this));

  area_ = new QWidget(this);
  // The area has its real size only once the layout has run, so the box is placed from its resize
  // events.
  area_->installEventFilter(this);
  column->addWidget(area_, 1);
  box_ = new QWidget(area_);
  view_ = player_->createView(box_);
  player_->setViewShape(view_, shape);
  // Created after the view so that it stacks above it and gets the mouse events.
  auto* overlay = new CropPainter(this, box_);
  painter_ = overlay;

  auto* hint = new QLabel(
      QStringLiteral("Drag the box to move it, its corners to size it. Play or drag the line to see it over the "
                     "whole video."),
      this);
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignCenter);
  hint->setContentsMargins(16, 8, 16, 0);
  styleLabel(hint, TextStyle{.size = 12, .lineHeight = 16}, QColor(255, 255, 255, 179));
  column->addWidget(hint);
  scrubber_ = new VideoScrubber(player_, true, false, this);
  column->addWidget(scrubber_);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(16, 8, 16, 16);
  remove_ = new OnDarkButton(QStringLiteral("crop_free"), QStringLiteral("Remove crop"), this);
  // Follows the crop the page was opened with, not the rectangle being dragged.
  remove_->setEnabled(current.has_value());
  connect(remove_, &QAbstractButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) navigator->pop(CropResult{std::nullopt});
  });
  play_ = new RoundGlyphButton(QStringLiteral("play_arrow"), 32, this);
  play_->setToolTip(QStringLiteral("Play"));
  connect(play_, &QAbstractButton::clicked, this, [this] {
    if (!player_) return;
    if (player_->value().playing) player_->pause();
    else player_->play();
  });
  cancel_ = new OnDarkButton(QStringLiteral("close"), QStringLiteral("Cancel"), this);
  connect(cancel_, &QAbstractButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) navigator->pop();
  });
  // Three equal cells, so the play button stands in the middle.
  row->addWidget(remove_, 1, Qt::AlignLeft);
  row->addWidget(play_, 1, Qt::AlignHCenter);
  row->addWidget(cancel_, 1, Qt::AlignRight);
  column->addLayout(row);

  // changed() writes to the play button, so the subscription waits until that exists. The direct
  // call then shows the right glyph for a player that is already playing.
  subscription_ = player_->subscribe([this] { changed(); });
  changed();
}

CropPage::~CropPage() { letGo(); }

// Clears `player_` at the end, so a second call, such as the destructor's after an early one, does
// nothing. Unsubscribing comes before the pause so that pausing cannot call back into a page being
// destroyed. The scrubber is deleted here rather than left to the parent widget, which would do it
// only after this returns.
void CropPage::letGo() {
  if (!player_) return;
  player_->unsubscribe(subscription_);
  player_->pause();
  delete scrubber_;  // it borrows the player
  scrubber_ = nullptr;
  player_ = nullptr;
}

// The player is passed on as a plain pointer: it must outlive the page, or letGo must be called
// before it goes.
QCoro::Task<std::optional<CropResult>> CropPage::open(QWidget* context, VideoPlayer* player, double aspect,
                                                      VideoViewShape shape, std::optional<CropRect> current) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return std::nullopt;
  auto pushing = navigator->pushFor<CropResult>(std::make_unique<PageRoute>(
      [player, aspect, shape, current] { return new CropPage(player, aspect, shape, current); }));
  co_return co_await std::move(pushing);
}

// The grip is chosen once per press and kept until release, so a corner stays held wherever the
// pointer goes. A press out of reach stores none, and drag then does nothing.
void CropPage::grab(QPointF point) { grip_ = gripAt(rect_, point, QSizeF(box_->size())); }

void CropPage::drag(double dx, double dy) {
  if (!grip_) return;
  rect_ = dragCrop(rect_, *grip_, dx, dy, QSizeF(box_->size()));
  // The painter's class is local to this file, so the header holds it as a QWidget; the
  // constructor stores nothing else there, which makes the cast valid.
  static_cast<CropPainter*>(painter_)->rectChanged();
}

void CropPage::release() { grip_.reset(); }

bool CropPage::eventFilter(QObject* watched, QEvent* event) {
  // Only watches: the event still reaches the area.
  if (watched == area_ && event->type() == QEvent::Resize) placeBox();
  return QWidget::eventFilter(watched, event);
}

// Fits the largest box of the aspect inside the margins and centres it. An area of 432 by 332
// leaves 400 by 300; an aspect of 2 gives 400 by 200, placed at 16, 66. View and overlay both fill
// the box, so a fraction of one is the same fraction of the other.
void CropPage::placeBox() {
  const QRect free = area_->rect().adjusted(kAreaMargin, kAreaMargin, -kAreaMargin, -kAreaMargin);
  QSizeF size(aspect_, 1);
  size.scale(QSizeF(free.size()), Qt::KeepAspectRatio);
  const QSize whole(int(std::floor(size.width())), int(std::floor(size.height())));
  box_->setGeometry(QRect(free.left() + (free.width() - whole.width()) / 2,
                          free.top() + (free.height() - whole.height()) / 2, whole.width(), whole.height()));
  view_->setGeometry(box_->rect());
  painter_->setGeometry(box_->rect());
}

void CropPage::changed() {
  // The player is null after letGo, and the button then counts as paused.
  const bool playing = player_ && player_->value().playing;
  play_->setGlyph(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
  play_->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

}  // namespace kelvo
