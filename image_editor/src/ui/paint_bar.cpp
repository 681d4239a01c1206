/*
 * Builds a bar of two rows from the config, colour swatches with the width slider above and mode
 * buttons below, and turns the user's clicks and slider moves into signals. A button's id in its
 * group is its index in modeList_ or colourList_, so handlers and setters both go through those
 * lists. The setters move the controls without emitting the bar's signals, so the owner can push
 * its state in without hearing it back.
 */
#include "ui/paint_bar.h"

#include "ui/editor_buttons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

namespace kelvo {
namespace {

QString glyphOf(PaintMode mode) {
  switch (mode) {
    case PaintMode::pen: return QStringLiteral("edit");
    case PaintMode::highlighter: return QStringLiteral("highlight");
    case PaintMode::eraser: return QStringLiteral("format_clear");
    case PaintMode::moveAndZoom: return QStringLiteral("pan_tool");
  }
  return {};
}

QString keyOf(PaintMode mode) {
  switch (mode) {
    case PaintMode::pen: return QStringLiteral("paint-mode-pen");
    case PaintMode::highlighter: return QStringLiteral("paint-mode-highlighter");
    case PaintMode::eraser: return QStringLiteral("paint-mode-eraser");
    case PaintMode::moveAndZoom: return QStringLiteral("paint-mode-move-zoom");
  }
  return {};
}

}  // namespace

QString paintModeLabel(PaintMode mode, const ImageEditorTexts& texts) {
  switch (mode) {
    case PaintMode::pen: return texts.pen;
    case PaintMode::highlighter: return texts.highlighter;
    case PaintMode::eraser: return texts.eraser;
    case PaintMode::moveAndZoom: return texts.moveAndZoom;
  }
  return {};
}

PaintBar::PaintBar(const ImageEditorConfig& config, QWidget* parent)
    : QWidget(parent), modes_(new QButtonGroup(this)), colours_(new QButtonGroup(this)), width_(new QSlider(Qt::Horizontal, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 4, 8, 4);
  auto* colourRow = new QHBoxLayout;
  for (const QColor& colour : config.paintColours) {
    // The name has the form #rrggbb and mid(1) drops the #, so pure red gets the key
    // paint-colour-ff0000.
    auto* swatch = new EditorToolButton({}, {}, QStringLiteral("paint-colour-") + colour.name().mid(1), this);
    swatch->setSwatch(colour);
    swatch->setCheckable(true);
    // The id is read before the colour is pushed, so it equals the colour's index: the first
    // swatch gets 0.
    colours_->addButton(swatch, int(colourList_.size()));
    colourList_.push_back(colour);
    colourRow->addWidget(swatch);
  }
  colourRow->addSpacing(12);
  width_->setObjectName(QStringLiteral("paint-width"));
  width_->setRange(1, 60);
  width_->setToolTip(config.texts.width);
  colourRow->addWidget(width_, 1);
  column->addLayout(colourRow);
  auto* modeRow = new QHBoxLayout;
  modeRow->addStretch();
  for (const PaintModeSetting& setting : config.paintModes) {
    auto* button = new EditorToolButton(glyphOf(setting.mode), paintModeLabel(setting.mode, config.texts),
                                        keyOf(setting.mode), this);
    button->setCheckable(true);
    modes_->addButton(button, int(modeList_.size()));
    modeList_.push_back(setting.mode);
    modeRow->addWidget(button);
  }
  modeRow->addStretch();
  column->addLayout(modeRow);
  // idClicked answers a click but not setChecked, which is why setMode and setColour need no
  // signal blocker.
  connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { emit modeChosen(modeList_[size_t(id)]); });
  connect(colours_, &QButtonGroup::idClicked, this, [this](int id) { emit colourChosen(colourList_[size_t(id)]); });
  connect(width_, &QSlider::valueChanged, this, [this](int value) { emit widthChosen(double(value)); });
}

void PaintBar::setMode(PaintMode mode) {
  for (size_t i = 0; i < modeList_.size(); ++i)
    if (modeList_[i] == mode) modes_->button(int(i))->setChecked(true);
}

// A colour that is not in the list leaves the checked swatch as it was.
void PaintBar::setColour(const QColor& colour) {
  for (size_t i = 0; i < colourList_.size(); ++i)
    if (colourList_[i] == colour) colours_->button(int(i))->setChecked(true);
}

void PaintBar::setWidthValue(double width) {
  // Without the blocker, setting 6.4 would move the slider to 6 and emit widthChosen(6), replacing
  // the owner's exact width by the rounded one.
  const QSignalBlocker quiet(width_);
  width_->setValue(int(std::lround(width)));
}

}  // namespace kelvo
