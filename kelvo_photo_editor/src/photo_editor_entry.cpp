/*
 * Puts the editor's functions into the static slots of PhotoEditHooks, so code that knows only the
 * hooks can open these pages.
 */
#include "photo_editor_entry.h"

#include "services/photo_editor_hooks.h"
#include "ui/filter_page.h"
#include "ui/photo_editor.h"

namespace kelvo {

void attachPhotoEditor() {
  PhotoEditHooks::editPhoto = [](QWidget* context, QByteArray bytes, PhotoEditorConfigs configs,
                                 std::optional<QString> draftKey, PhotoEditHooks::Keep keep) {
    return editPhoto(context, std::move(bytes), std::move(configs), std::move(draftKey), std::move(keep));
  };
  // The configuration is built at the first call through the slot, not while attaching.
  PhotoEditHooks::cameraPhotoEditorConfigs = [] { return cameraEditorConfigs(); };
  PhotoEditHooks::pickFilter = [](QWidget* context, QString path, bool isVideo) {
    return pickFilter(context, std::move(path), isVideo);
  };
}

}  // namespace kelvo
