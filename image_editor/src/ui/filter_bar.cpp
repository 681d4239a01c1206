/*
 * A scrolling row of checkable buttons offers the looks, with the unfiltered picture first, and a
 * click is reported as the look's id. The position in ids_ is also the button's id in the group;
 * clicks, setSample() and setFilter() rely on that shared index, so both must be filled in the
 * same order.
 */
#include "ui/filter_bar.h"

#include "model/picture_look.h"
#include "ui/editor_buttons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QScrollArea>

namespace kelvo {

FilterBar::FilterBar(const ImageEditorConfig& config, QWidget* parent) : QWidget(parent), buttons_(new QButtonGroup(this)) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* row = new QWidget(scroll);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addStretch();
  ids_.push_back(QString());
  for (const FilterPreset& preset : filterPresets()) ids_.push_back(preset.id);
  for (int i = 0; i < ids_.size(); ++i) {
    const FilterPreset* preset = findFilter(ids_[i]);
    auto* button = new EditorToolButton({}, preset ? preset->label : config.texts.noFilter,
                                        QStringLiteral("filter-") + (preset ? preset->id : QStringLiteral("none")), row);
    button->setCheckable(true);
    // Having some picture from the start gives the button its 72 x 88 size hint, so the row keeps
    // its layout when setSample() brings the real one.
    button->setPicture(QImage(60, 60, QImage::Format_RGB32));
    buttons_->addButton(button, i);
    layout->addWidget(button);
  }
  layout->addStretch();
  scroll->setWidget(row);
  outer->addWidget(scroll);
  connect(buttons_, &QButtonGroup::idClicked, this, [this](int id) { emit filterChosen(ids_[id]); });
}

void FilterBar::setSample(const QImage& picture) {
  if (picture.isNull()) return;
  // Scaled to cover the square, then cut from the middle: 1600 x 800 becomes 240 x 120 and loses
  // 60 pixels on either side.
  const QImage sample = picture.scaled(120, 120, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QImage square = sample.copy((sample.width() - 120) / 2, (sample.height() - 120) / 2, 120, 120);
  for (int i = 0; i < ids_.size(); ++i)
    static_cast<EditorToolButton*>(buttons_->button(i))->setPicture(applyLook(square, {}, ids_[i]));
}

void FilterBar::setFilter(const QString& id) {
  const int index = ids_.indexOf(id);
  // An unknown id gives -1 and so marks the first button. setChecked() does not raise idClicked,
  // so filterChosen is not emitted.
  if (QAbstractButton* button = buttons_->button(std::max(0, index))) button->setChecked(true);
}

}  // namespace kelvo
