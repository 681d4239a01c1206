/*
 * Stores the address of editVideo in a static hook; nothing else runs.
 */
#include "ui/video_editor_attach.h"

#include "ui/video_edit_page.h"

#include "services/video_editor_hooks.h"

namespace kelvo {

void attachVideoEditor() { VideoEditHooks::editVideo = &editVideo; }

}  // namespace kelvo
