#include "kelvo_camera_faces.h"

#include "services/photo_editor_hooks.h"

namespace kelvo {

void KelvoCamera::attachFacesToPhotoEditor() {
  // The faces page and the look's re-applying belong to face editing, which
  // this build does not have: `open` and `apply` stay empty. The tool is
  // never offered, whatever the settings hold.
  PhotoEditorFaces::enabled = [] { return false; };
}

}  // namespace kelvo
