#include "ui/camera_trash.h"

#include "services/camera_browse.h"
#include "ui/camera_tile.h"

#include "ui/media_viewer.h"

#include "background.h"
#include "navigator.h"
#include "trash_row_icon.h"

#include <QPointer>


namespace kelvo {
namespace {

// Takes away the route of the viewer the action was pressed in.
void closeViewer(const QPointer<Route>& viewer) {
  if (!viewer || !viewer->isActive()) return;
  if (Navigator* navigator = viewer->navigator()) navigator->removeRoute(viewer);
}

QCoro::Task<void> deleteThenClose(TrashPreviewActions actions, QPointer<Route> viewer) {
  auto deleting = actions.deleteForever();
  const bool deleted = co_await std::move(deleting);
  if (deleted) closeViewer(viewer);
}

}  // namespace

std::optional<CameraItem> cameraTrashItem(const TrashRow& row) {
  const auto& extra = row.entry.extra();
  if (!extra || !extra->is_object()) return std::nullopt;
  const auto found = extra->find("cameraItem");
  if (found == extra->end() || !found->is_object()) return std::nullopt;
  Json item = *found;  // a copy, with the path where the file lies now
  item["path"] = toJson(row.entry.bin());
  return CameraItem::fromJson(item);
}

QWidget* cameraTrashPicture(QWidget* context, const TrashRow& row) {
  if (const auto item = cameraTrashItem(row)) return new CameraTile(CameraEntry::roll(*item));
  return trashRowPicture(context, row);
}

QCoro::Task<void> previewCameraTrash(QWidget* context, TrashRow row, TrashPreviewActions actions) {
  const auto item = cameraTrashItem(row);
  if (!item || !context) co_return;
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return;
  MediaViewerOptions options;
  options.controls = false;
  // Each action closes the viewer it was pressed in: the first one, or one
  // opened again by Forward.
  options.actions = {
      {QStringLiteral("restore_from_trash"), QStringLiteral("Put back"),
       [actions](QWidget* viewer) {
         closeViewer(Route::of(viewer));
         startLogged(actions.putBack(), "trash");
       }},
      {QStringLiteral("delete_forever"), QStringLiteral("Delete forever"),
       [actions](QWidget* viewer) { startLogged(deleteThenClose(actions, Route::of(viewer)), "trash"); }},
  };
  ViewableMedia media;
  media.path = item->path();
  // A sound takes the one route of sounds, never the video player.
  media.isVideo = item->kind() == CameraKind::video;
  media.isSound = item->kind() == CameraKind::audio;
  media.name = item->name();
  media.mime = item->mime();
  auto opening = MediaViewerPage::open(context, {media}, options);
  co_await std::move(opening);
}

}  // namespace kelvo
