/*
 * Builds the tray's rows of chips and round buttons from the current look and paints them. A tap
 * on a filter does not change the tray itself: it reports a new look through onChanged_, and the
 * row follows when the owner calls setLook, which runs rebuild. A chip tap sets group_ and runs
 * rebuild directly. rebuild turns the look into a list of entries and then either updates the
 * existing buttons in place or replaces them, while the thumbnails in thumbs_ are kept either way.
 */
#include "ui/face_filter_tray.h"

#include "background.h"
#include "look/tokens.h"
#include "paint/painting.h"
#include "theme_controller.h"
#include "ui/face_filter_thumb.h"
#include "ui/makeup_sheet.h"
#include "ui/selected_state.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvo {
namespace {

constexpr int kButtonWidth = 76;
// The label box in FaceFilterButton::paintEvent ends at 64 + 4 + 2 * 14.4 + 2 = 98.8, within this
// height.
constexpr int kListHeight = 112;

const ColorScheme& scheme() { return ThemeController::instance().current().scheme; }

// The scroll area takes ownership of content; a height of 0 leaves the area's height free.
QScrollArea* horizontalStrip(QWidget* content, int height) {
  auto* area = new QScrollArea;
  area->setWidget(content);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setAttribute(Qt::WA_TranslucentBackground);
  area->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  if (height > 0) area->setFixedHeight(height);
  return area;
}

// deleteLater matters here: rebuild can run inside the tap of a button or chip in this very row,
// which must live until its handler returns. The closing stretch has no widget, so only its item
// is deleted.
void clearRow(QHBoxLayout* row) {
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
}

}  // namespace

FaceFilterButton::FaceFilterButton(QString label, bool selected, bool dark, std::function<void()> onTap,
                                   Child child, QWidget* parent)
    : TapArea(parent), label_(std::move(label)), selected_(selected), dark_(dark), child_(std::move(child)),
      diameter_(selected ? 64 : 52) {
  setOnTap(std::move(onTap));
  setFixedWidth(kButtonWidth);
  setAccessibleName(label_);
  announceSelected(this, &selected_);
  setToolTip(label_);
  animation_.setDuration(140);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    diameter_ = value.toDouble();
    update();
  });
  // Reads diameter_ at each call, so the ink follows the animation; 32 is half of 64, so the
  // larger circle just touches the widget's top.
  setInkShape([this](const QRectF&) {
    QPainterPath path;
    path.addEllipse(QPointF(width() / 2.0, 32), diameter_ / 2, diameter_ / 2);
    return path;
  });
}

void FaceFilterButton::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  setChecked(selected_);
  animation_.stop();
  // Starts from the diameter reached so far, so a change midway does not jump: a circle that has
  // grown to 58 shrinks from 58 to 52.
  animation_.setStartValue(diameter_);
  animation_.setEndValue(selected_ ? 64.0 : 52.0);
  animation_.start();
  update();
}

QSize FaceFilterButton::sizeHint() const { return QSize(kButtonWidth, kListHeight); }

void FaceFilterButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colours = scheme();
  const QPointF centre(width() / 2.0, 32);
  const double r = diameter_ / 2;
  const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
  QPainterPath disc;
  disc.addEllipse(circle);
  // save and restore limit the disc clip to the fill and the child; the label lies outside the
  // disc and would be cut away by it.
  painter.save();
  painter.setClipPath(disc);
  painter.fillPath(disc, dark_ ? withAlpha(Qt::black, 0.54) : withAlpha(colours.primary, 0.08));
  if (child_) child_(painter, circle);
  painter.restore();
  paintInk(painter);
  const QColor ringColour = dark_ ? QColor(Qt::white) : colours.primary;
  const double ringWidth = selected_ ? 3 : 1.5;
  painter.setPen(QPen(selected_ ? ringColour : withAlpha(ringColour, 0.4), ringWidth));
  painter.setBrush(Qt::NoBrush);
  // Insets by half the pen so the ring's outer edge stays on the circle: at 64 across with a 3
  // wide pen, the line runs on a circle 61 across.
  painter.drawEllipse(circle.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));

  TextStyle style;
  style.size = 12;
  style.lineHeight = 12 * 1.2;
  style.weight = selected_ ? 700 : 400;
  painter.setFont(style.font());
  painter.setPen(dark_ ? QColor(Qt::white) : colours.onSurface);
  // Starts below the largest circle, so the label stays put while the circle changes size.
  const QRectF textBox(0, 64 + 4, width(), 2 * style.lineHeight + 2);
  const QFontMetricsF metrics(painter.font());
  // At most two lines, the second elided.
  QString first = label_;
  QString second;
  if (metrics.horizontalAdvance(label_) > width()) {
    const int space = label_.lastIndexOf(' ', label_.size() - 1);
    int split = -1;
    // Tries spaces from the right, so the first line takes as many words as fit: "Soft pink blush"
    // tries "Soft pink", then "Soft". When no space gives a fitting first line, split stays -1 and
    // the whole label is elided on one line.
    for (int at = space; at > 0; at = label_.lastIndexOf(' ', at - 1)) {
      if (metrics.horizontalAdvance(label_.left(at)) <= width()) {
        split = at;
        break;
      }
    }
    if (split > 0) {
      first = label_.left(split);
      second = metrics.elidedText(label_.mid(split + 1), Qt::ElideRight, width());
    } else {
      first = metrics.elidedText(label_, Qt::ElideRight, width());
    }
  }
  painter.drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), style.lineHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter, first);
  if (!second.isEmpty())
    painter.drawText(QRectF(textBox.left(), textBox.top() + style.lineHeight, textBox.width(), style.lineHeight),
                     Qt::AlignHCenter | Qt::AlignVCenter, second);
}

FaceGroupChip::FaceGroupChip(QString label, bool selected, bool dark, std::function<void()> onTap, QWidget* parent)
    : TapArea(parent), label_(std::move(label)), selected_(selected), dark_(dark) {
  setOnTap(std::move(onTap));
  setAccessibleName(label_);
  announceSelected(this, &selected_);
  setInkShape([](const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
  });
}

// Measures at weight 700, the selected weight, so the chip keeps its width when the choice
// changes; the 32 leaves 16 at each side.
QSize FaceGroupChip::sizeHint() const {
  const QFontMetrics metrics(KelvoText::label(this).withWeight(700).font());
  return QSize(metrics.horizontalAdvance(label_) + 32, 32);
}

void FaceGroupChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colours = scheme();
  // The half-unit inset keeps the 1 wide outline inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath pill;
  pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
  QColor text;
  if (dark_) {
    painter.fillPath(pill, selected_ ? QColor(Qt::white) : withAlpha(Qt::white, 0.24));
    text = selected_ ? QColor(Qt::black) : QColor(Qt::white);
  } else {
    if (selected_) painter.fillPath(pill, colours.primary);
    else painter.strokePath(pill, QPen(withAlpha(colours.primary, 0.5), 1));
    text = selected_ ? colours.onPrimary : colours.primary;
  }
  paintInk(painter);
  painter.setFont(KelvoText::label(this).withWeight(selected_ ? 700 : 600).font());
  painter.setPen(text);
  painter.drawText(rect(), Qt::AlignCenter, label_);
}

// group_ is read from look_, which is declared before it and so already holds the moved-in look;
// the opening group is that of the look's first filter, or fun for an empty look.
FaceFilterTray::FaceFilterTray(FaceLook look, std::function<void(FaceLook)> onChanged, bool dark, bool grouped,
                               QWidget* parent)
    : QWidget(parent), look_(std::move(look)), onChanged_(std::move(onChanged)), dark_(dark), grouped_(grouped),
      group_(look_.isNone() ? FaceFilterGroup::fun : faceFilters::group(look_.filters().front())) {
  // rebuild indexes thumbs_ by the filter's enum value, so all() has to list the filters in enum
  // order from 0.
  for (FaceFilter filter : faceFilters::all()) thumbs_.push_back(std::make_shared<FaceFilterThumb>(filter));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (grouped_) {
    auto* chips = new QWidget;
    chipRow_ = new QHBoxLayout(chips);
    chipRow_->setContentsMargins(16, 0, 16, 0);
    chipRow_->setSpacing(8);
    column->addWidget(horizontalStrip(chips, 40));
  }
  column->addSpacing(8);
  auto* list = new QWidget;
  buttonRow_ = new QHBoxLayout(list);
  buttonRow_->setContentsMargins(8, 0, 8, 0);
  buttonRow_->setSpacing(0);
  column->addWidget(horizontalStrip(list, kListHeight));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  rebuild();
}

FaceFilterTray::~FaceFilterTray() = default;

// Does not call onChanged_, so an owner can call this from that callback without a loop.
void FaceFilterTray::setLook(FaceLook look) {
  look_ = std::move(look);
  rebuild();
}

void FaceFilterTray::rebuild() {
  if (chipRow_) {
    clearRow(chipRow_);
    chips_.clear();
    for (FaceFilterGroup group :
         {FaceFilterGroup::fun, FaceFilterGroup::faces, FaceFilterGroup::makeup, FaceFilterGroup::hats}) {
      // Chips are made anew on each rebuild, so their selected state comes from the constructor.
      auto* chip = new FaceGroupChip(faceFilterGroupLabel(group), group == group_, dark_, [this, group] {
        group_ = group;
        rebuild();
      });
      chipRow_->addWidget(chip);
      chips_.push_back(chip);
    }
    chipRow_->addStretch(1);
  }
  const QColor iconColour = dark_ ? QColor(Qt::white)
                                  : (scheme().onSurfaceVariant.isValid() ? scheme().onSurfaceVariant
                                                                         : scheme().onSurface);
  // Copied into the tap handlers, since they outlive this call.
  const auto report = [this](FaceLook next) {
    if (onChanged_) onChanged_(std::move(next));
  };
  struct Entry {
    QString label;
    bool selected;
    std::function<void()> onTap;
    FaceFilterButton::Child child;
  };
  std::vector<Entry> entries;
  entries.push_back({QStringLiteral("None"), look_.isNone(), [this, report] { report(look_.cleared()); },
                     [iconColour](QPainter& painter, const QRectF& box) {
                       drawGlyph(painter, box, "block", 24, iconColour);
                     }});
  const std::vector<FaceFilter> shown = grouped_ ? faceFilters::of(group_) : faceFilters::all();
  for (FaceFilter filter : shown) {
    std::shared_ptr<FaceFilterThumb> thumb = thumbs_[std::size_t(filter)];
    entries.push_back({faceFilters::label(filter), look_.has(filter),
                       [this, report, filter] { report(look_.toggled(filter)); },
                       [thumb](QPainter& painter, const QRectF& box) { thumb->paint(painter, box); }});
  }
  // With groups, Adjust belongs to the make-up group whatever the look; without them, it appears
  // once the look has make-up.
  if (grouped_ ? group_ == FaceFilterGroup::makeup : look_.hasMakeup()) {
    const QColor primary = dark_ ? QColor(Qt::white) : scheme().primary;
    entries.push_back({QStringLiteral("Adjust"), false, [this] { adjust(); },
                       [primary](QPainter& painter, const QRectF& box) {
                         drawGlyph(painter, box, "tune", 24, primary);
                       }});
  }
  // The same buttons as before change their selection in place (and
  // animate); a different set is made anew.
  const bool same = entries.size() == buttons_.size() &&
                    std::equal(entries.begin(), entries.end(), buttons_.begin(),
                               [](const Entry& e, const FaceFilterButton* b) { return e.label == b->label(); });
  // Labels alone decide this, so they must differ between filters. Ungrouped, the first make-up
  // filter adds Adjust, so the count differs and the row is made anew without animation.
  if (same) {
    // The taps read the look when they run, so they stay as they are.
    for (std::size_t i = 0; i < entries.size(); ++i) buttons_[i]->setSelected(entries[i].selected);
    return;
  }
  clearRow(buttonRow_);
  buttons_.clear();
  for (Entry& entry : entries) {
    auto* button = new FaceFilterButton(entry.label, entry.selected, dark_, std::move(entry.onTap),
                                        std::move(entry.child));
    buttonRow_->addWidget(button);
    buttons_.push_back(button);
  }
  buttonRow_->addStretch(1);
}

// The sheet gets onChanged_ itself, so its changes go to the owner and reach this tray only
// through setLook.
void FaceFilterTray::adjust() {
  // The sheet reports every change through the callback; nothing to await.
  startLogged(showMakeupSheet(this, look_, onChanged_), "face filters");
}

}  // namespace kelvo
