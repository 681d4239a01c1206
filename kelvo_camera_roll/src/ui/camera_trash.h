// The camera roll's picture and preview of a trash row, which the trash
// screen uses for the rows of the roll's bin. A row the roll made carries
// its item under "cameraItem" in the entry's extra map, as the roll stored
// it; the file itself lies at the entry's bin path.
#pragma once

#include "services/camera_item.h"

#include "trash_preview_actions.h"
#include "trash_row.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

// The stored item with its path set to where the file lies in the bin, or
// nothing when the extra map holds no "cameraItem" object or it does not
// read as an item.
std::optional<CameraItem> cameraTrashItem(const TrashRow& row);

// The control that pictures the row: the item's tile (without tap or hold),
// or for a row with no readable item its icon (a file icon when it has
// none) on the highest surface-container colour. Answers at once.
QWidget* cameraTrashPicture(QWidget* context, const TrashRow& row);

// Opens the media viewer on the row's item (a sound through the sound
// route, with a video's controls) with "Put
// back", which closes the viewer at once and puts the item back without
// waiting, and "Delete forever", which closes it only when the deletion
// was confirmed; completes when the viewer closes. With no item it
// completes at once and shows nothing.
QCoro::Task<void> previewCameraTrash(QWidget* context, TrashRow row, TrashPreviewActions actions);

}  // namespace kelvo
