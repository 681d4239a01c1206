/*
 * Fills the photo editor's face hooks with two coroutines: one opens the faces page on a photo
 * with its stored look, the other draws a stored look on a photo again. Looks cross the hooks as
 * JSON and are turned into FaceLook here.
 */
#include "kelvo_camera_faces.h"

#include "face_look.h"
#include "face_picture.h"
#include "services/photo_editor_hooks.h"
#include "ui/faces_page.h"

namespace kelvo {
namespace {

QCoro::Task<std::optional<std::pair<QByteArray, std::optional<Json>>>> openFaces(QWidget* context, QByteArray bytes,
                                                                                   std::optional<Json> stored) {
  const FaceLook look = stored ? FaceLook::fromJson(*stored) : FaceLook();
  auto editing = editFaces(context, std::move(bytes), look);
  std::optional<FacesResult> result = co_await std::move(editing);
  // No result from the page gives an empty answer; a result without a filter still gives the
  // photo, with an empty look beside it.
  if (!result) co_return std::nullopt;
  std::optional<Json> chosen;
  if (!result->look.isNone()) chosen = result->look.toJson();
  co_return std::make_pair(std::move(result->photo), std::move(chosen));
}

QCoro::Task<QByteArray> applyFaces(QByteArray bytes, Json stored) {
  const FaceLook look = FaceLook::fromJson(stored);
  // A look without filters hands back the very bytes it was given, with no drawing.
  if (look.isNone()) co_return bytes;
  auto drawing = faceLookOnBytes(std::move(bytes), look);
  co_return co_await std::move(drawing);
}

}  // namespace

void KelvoCamera::attachFacesToPhotoEditor() {
  PhotoEditorFaces::open = openFaces;
  PhotoEditorFaces::apply = applyFaces;
  // No face finder belongs to this build, so the tool is never offered.
  PhotoEditorFaces::enabled = [] { return false; };
}

}  // namespace kelvo
