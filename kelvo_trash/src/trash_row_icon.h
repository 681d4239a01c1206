// The picture of a trash row that has nothing better to show: the row's
// icon, or a file symbol when it has none, centred on the highest
// surface-container colour in the on-surface-variant colour.
#pragma once

#include "trash_row.h"

#include <QWidget>

namespace kelvo {

QWidget* trashRowPicture(QWidget* context, const TrashRow& row);

}  // namespace kelvo
