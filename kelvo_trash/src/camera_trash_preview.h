// The camera roll's picture and preview of a trash row, for the trash
// screen. A row made by the camera roll carries its item under "cameraItem"
// in the entry's extra map; the few fields read here come from that stored
// form directly ({"path", "name", "mime", "kind", ...}), with the path
// replaced by where the file lies in the bin.
#pragma once

#include "kelvo_trash_page.h"
#include "trash_row.h"

#include "services/camera_media.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

// What the trash screen needs of a camera item.
struct TrashedCameraItem {
  QString path;  // in the bin
  QString name;
  QString mime;
  CameraKind kind = CameraKind::photo;
};

// The camera item stored with the row, or nothing when the extra map or
// its "cameraItem" is missing or does not read as a camera item (an object
// with a string "path" and a "kind" naming a kind).
std::optional<TrashedCameraItem> cameraTrashItem(const TrashRow& row);

// The control that pictures the row: a photo's picture, or the kind's
// symbol; for a row with no camera item its icon (a file icon when none) on
// the highest surface-container colour. Answers at once; never fails.
QWidget* cameraTrashPicture(QWidget* context, const TrashRow& row);

// Opens the media viewer on the row's item with "Put back" and "Delete
// forever"; completes when it closes. With no camera item it completes at
// once and shows nothing.
QCoro::Task<void> previewCameraTrash(QWidget* context, TrashRow row, TrashPreviewActions actions);

}  // namespace kelvo
