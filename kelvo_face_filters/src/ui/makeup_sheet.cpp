/*
 * Builds the sheet as one column of chips, swatches and a slider that all edit a single FaceLook.
 * Each change makes a new look and passes it to set(), which stores it, has sync() bring the
 * widgets into line, and then reports it. The widgets never decide the state themselves: they show
 * what look_ holds. Because sync() can move the slider, whose signal leads back to set(), the
 * slider's handler ignores values the look already has.
 */
#include "ui/makeup_sheet.h"

#include "controls/chips.h"
#include "dialogs/sheets.h"
#include "kit_style.h"
#include "controls/control.h"
#include "look/tokens.h"
#include "theme_controller.h"
#include "ui/selected_state.h"
#include "ui/spoken_slider.h"
#include "look/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {
namespace {

// The slider counts whole steps, so a strength from 0 to 1 is held as 0 to 1000: 0.56 sits at step
// 560.
constexpr int kSteps = 1000;

QLabel* styledLabel(const QString& text, const TextStyle& style, const ThemeColour& colour = &ColorScheme::onSurface) {
  auto* label = new QLabel(text);
  styleLabel(label, style, colour);
  return label;
}

}  // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid. Each
// value carries full alpha, which lets it be compared directly with QColor::rgba().
const std::vector<QRgb>& lipstickColours() {
  static const std::vector<QRgb> colours{0xFFC2185B, 0xFFE53935, 0xFFAD1457, 0xFF8D6E63,
                                         0xFFF48FB1, 0xFF6A1B9A, 0xFFFF7043};
  return colours;
}

LipSwatch::LipSwatch(QColor colour, QColor ring, bool selected, std::function<void()> onTap, QWidget* parent)
    : TapArea(parent), colour_(colour), ring_(ring), selected_(selected) {
  setOnTap(std::move(onTap));
  setFixedSize(40, 40);
  setAccessibleName(QStringLiteral("Lipstick colour"));
  announceSelected(this, &selected_);
  setInkShape([](const QRectF& r) {
    QPainterPath path;
    path.addEllipse(r);
    return path;
  });
}

// selected_ must change before setChecked(): the toggled handler set up by announceSelected()
// compares the button with selected_ and would put the old state straight back.
void LipSwatch::setSelected(bool selected) {
  selected_ = selected;
  setChecked(selected);
  update();
}

void LipSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, 40, 40);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour_);
  // The disc is 30 wide. The ring's 2 wide pen runs along an inset of 1, so it covers 0 to 2 and
  // leaves a gap of 3 before the disc starts at 5.
  painter.drawEllipse(box.adjusted(5, 5, -5, -5));
  if (selected_) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring_, 2));
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
  }
  paintInk(painter);
}

QString MakeupSheet::spokenStrength(double value) {
  return QString::number(std::lround(value * 100)) + QStringLiteral(" percent");
}

MakeupSheet::MakeupSheet(FaceLook look, std::function<void(FaceLook)> onChanged, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), onChanged_(std::move(onChanged)) {
  const ColorScheme& colours = ThemeController::instance().current().scheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(0);

  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(styledLabel(QStringLiteral("Make-up"), KelvoText::title(this)), 1);
  auto* done = new QPushButton(QStringLiteral("Done"));
  setButtonKind(done, ButtonKind::Outlined);
  done->setMinimumSize(88, 48);
  // Closing is all that is left to do here, since set() has already reported each change.
  connect(done, &QPushButton::clicked, this, [this] { closeRouteOf(this); });
  titleRow->addWidget(done);
  column->addLayout(titleRow);

  column->addSpacing(8);
  auto* chipBox = new QWidget;
  auto* chipRow = new WrapLayout(chipBox, 8, 4);
  // The chips are stored in the order of this list; sync() relies on that to pair them with
  // filters by index.
  for (FaceFilter filter : faceFilters::of(FaceFilterGroup::makeup)) {
    auto* chip = new KelvoFilterChip(QString(), faceFilters::label(filter),
                                     [this, filter] { set(look_.toggled(filter)); }, look_.has(filter));
    chipRow->addWidget(chip);
    chips_.push_back(chip);
  }
  column->addWidget(chipBox);

  column->addSpacing(12);
  column->addWidget(styledLabel(QStringLiteral("Lipstick colour"), KelvoText::label(this)));
  column->addSpacing(8);
  auto* swatchBox = new QWidget;
  auto* swatchRow = new WrapLayout(swatchBox, 12, 8);
  for (QRgb value : lipstickColours()) {
    const QColor colour = QColor::fromRgba(value);
    // A look whose colour is not in the list leaves all swatches without a ring.
    auto* swatch = new LipSwatch(colour, colours.onSurface, look_.lipColour().rgba() == value, [this, colour] {
      // Picking a colour also puts the lipstick on. The check is needed because toggled() would
      // take off a lipstick that is already worn.
      FaceLook next = look_.has(FaceFilter::lipstick) ? look_ : look_.toggled(FaceFilter::lipstick);
      set(next.withLipColour(colour));
    });
    swatchRow->addWidget(swatch);
    swatches_.push_back(swatch);
  }
  column->addWidget(swatchBox);

  column->addSpacing(12);
  column->addWidget(styledLabel(QStringLiteral("Strength"), KelvoText::label(this)));
  strength_ = new SpokenSlider(Qt::Horizontal, [](int value) { return spokenStrength(double(value) / kSteps); });
  strength_->setRange(0, kSteps);
  // Set before the signal is connected, so opening the sheet does not report a change.
  strength_->setValue(int(std::lround(look_.strength() * kSteps)));
  strength_->setAccessibleName(QStringLiteral("Strength"));
  connect(strength_, &QSlider::valueChanged, this, [this](int value) {
    const double strength = double(value) / kSteps;
    // Compared in whole steps, so a move made by sync() is not reported a second time, and a
    // strength that lies between two steps is not replaced by its rounded value.
    if (std::lround(look_.strength() * kSteps) != value) set(look_.withStrength(strength));
  });
  column->addWidget(strength_);
  auto* ends = new QHBoxLayout;
  ends->addWidget(styledLabel(QStringLiteral("Natural"), KelvoText::captionOf(this), &ColorScheme::onSurfaceVariant));
  ends->addStretch(1);
  ends->addWidget(styledLabel(QStringLiteral("Bold"), KelvoText::captionOf(this), &ColorScheme::onSurfaceVariant));
  column->addLayout(ends);
  // Calls sync() rather than set(), so the callback stays silent during construction. It has to
  // come last because it touches the chips, the swatches and the slider.
  sync();
}

void MakeupSheet::set(FaceLook look) {
  // Stored before sync(), since the slider's handler reads look_ while sync() runs.
  look_ = std::move(look);
  sync();
  if (onChanged_) onChanged_(look_);
}

void MakeupSheet::sync() {
  const std::vector<FaceFilter> items = faceFilters::of(FaceFilterGroup::makeup);
  for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(look_.has(items[i]));
  for (LipSwatch* swatch : swatches_) swatch->setSelected(swatch->colour().rgba() == look_.lipColour().rgba());
  const int value = int(std::lround(look_.strength() * kSteps));
  if (strength_->value() != value) strength_->setValue(value);
  strength_->setAccessibleDescription(spokenStrength(look_.strength()));
}

// The builder hands copies of the look and the callback to the sheet, and the scroll area owns the
// sheet. Whatever the callback refers to must stay alive until the sheet closes.
QCoro::Task<void> showMakeupSheet(const QWidget* context, FaceLook look, std::function<void(FaceLook)> onChanged) {
  auto showing = kelvoSheet<bool>(
      context,
      [look = std::move(look), onChanged = std::move(onChanged)]() -> QWidget* {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(new MakeupSheet(look, onChanged));
        return scroll;
      },
      true);
  co_await std::move(showing);
}

}  // namespace kelvo
