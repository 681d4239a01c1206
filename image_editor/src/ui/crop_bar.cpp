/*
 * Builds the crop editor's row of ratio buttons and the row of actions below it, and passes clicks
 * on as signals. It does no cropping itself: the receiver gets the index of a ratio or the bare
 * request to turn, mirror or reset.
 */
#include "ui/crop_bar.h"

#include "ui/editor_buttons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvo {

CropBar::CropBar(const ImageEditorConfig& config, QWidget* parent) : QWidget(parent), ratios_(new QButtonGroup(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 4, 8, 4);
  auto* ratioRow = new QHBoxLayout;
  ratioRow->addStretch();
  for (int i = 0; i < config.cropRatios.size(); ++i) {
    const QString& label = config.cropRatios[i];
    auto* chip = new EditorToolButton(QStringLiteral("crop"), label, QStringLiteral("crop-ratio-") + label, this);
    chip->setCheckable(true);
    // The position in config.cropRatios serves as the button's id, so ratioChosen and
    // setRatioIndex both speak in indexes of that list. The group is exclusive by default, so
    // checking one chip releases the others.
    ratios_->addButton(chip, i);
    ratioRow->addWidget(chip);
  }
  ratioRow->addStretch();
  column->addLayout(ratioRow);
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* rotate = new EditorToolButton(QStringLiteral("rotate_right"), config.texts.rotate, QStringLiteral("crop-rotate"), this);
  auto* flip = new EditorToolButton(QStringLiteral("flip"), config.texts.flip, QStringLiteral("crop-flip"), this);
  auto* reset = new EditorToolButton(QStringLiteral("restore"), config.texts.reset, QStringLiteral("crop-reset"), this);
  actions->addWidget(rotate);
  actions->addWidget(flip);
  actions->addWidget(reset);
  actions->addStretch();
  column->addLayout(actions);
  // idClicked answers to clicks and not to setChecked, so setRatioIndex does not send ratioChosen
  // back.
  connect(ratios_, &QButtonGroup::idClicked, this, &CropBar::ratioChosen);
  connect(rotate, &QAbstractButton::clicked, this, &CropBar::rotate);
  connect(flip, &QAbstractButton::clicked, this, &CropBar::flip);
  connect(reset, &QAbstractButton::clicked, this, &CropBar::reset);
}

void CropBar::setRatioIndex(int index) {
  // An index without a button, such as -1, leaves the current choice as it is.
  if (QAbstractButton* button = ratios_->button(index)) button->setChecked(true);
}

}  // namespace kelvo
