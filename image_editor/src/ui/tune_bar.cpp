/*
 * Shows one button per entry of tuneControls() and a single slider that edits the chosen entry's
 * field of tune_. Choosing a button loads its field into the slider; moving the slider writes the
 * field back and emits the whole tune.
 */
#include "ui/tune_bar.h"

#include "ui/editor_buttons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace kelvo {

TuneBar::TuneBar(QWidget* parent) : QWidget(parent), controls_(new QButtonGroup(this)), slider_(new QSlider(Qt::Horizontal, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 4);
  slider_->setObjectName(QStringLiteral("tune-slider"));
  slider_->setRange(-100, 100);
  column->addWidget(slider_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  const auto& list = tuneControls();
  for (size_t i = 0; i < list.size(); ++i) {
    auto* button = new EditorToolButton(QStringLiteral("tune"), QString::fromLatin1(list[i].label),
                                        QStringLiteral("tune-") + QLatin1String(list[i].key), this);
    button->setCheckable(true);
    controls_->addButton(button, int(i));
    row->addWidget(button);
  }
  row->addStretch();
  column->addLayout(row);
  // This matches the initial chosen_ of 0 and needs at least one control in the list.
  controls_->button(0)->setChecked(true);
  connect(controls_, &QButtonGroup::idClicked, this, &TuneBar::choose);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    // A slider at 38 stores 0.38; the other fields keep their values.
    tune_.*tuneControls()[size_t(chosen_)].field = value / 100.0;
    emit tuneChanged(tune_);
  });
}

void TuneBar::choose(int index) {
  chosen_ = index;
  // Loading a value is not an edit: unblocked, a stored 0.384 would be overwritten with 0.38 and
  // emitted.
  const QSignalBlocker quiet(slider_);
  slider_->setValue(int(std::lround(tune_.*tuneControls()[size_t(index)].field * 100)));
}

void TuneBar::setTune(const TuneSettings& tune) {
  tune_ = tune;
  choose(chosen_);
}

}  // namespace kelvo
