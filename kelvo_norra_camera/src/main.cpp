#include "main.h"

#include "engine_binding.h"
#include "kelvo_camera_faces.h"
#include "vedivuzave_camera_app.h"

#include "background.h"
#include "permissions_card.h"
#include "services/sound_editor_hooks.h"
#include "services/video_editor_hooks.h"
#include "ui/media_edit_page.h"
#include "ui/settings_card_hooks.h"

namespace kelvo {

void main() {
  // 1. The engine's binding comes before any use of its services.
  EngineBinding::ensureInitialized();
  // 2. The transcriber comes with sound editing; until then its hook stays
  //    empty and no transcription is offered.
  // 3. The camera settings screen's permissions card (the transcriber's
  //    card comes with sound editing).
  permissionsCardBuilder = [](QWidget*) -> QWidget* {
    return new KelvoPermissionsCard(QStringLiteral("camera.settings.permissions"),
                                    {{KelvoAccess::camera, QStringLiteral("Taking photos and videos.")},
                                     {KelvoAccess::microphone, QStringLiteral("Sound for videos.")}});
  };
  // 4. The photo editor's face hooks.
  KelvoCamera::attachFacesToPhotoEditor();
  // 4b. The media editor, for the browse section and the reopened screens.
  VideoEditHooks::openMediaEditor = &openMediaEditor;
  // 5. The speech model is made ready beside the start-up, not awaited.
  if (SoundEditHooks::ensureModel) startLogged(SoundEditHooks::ensureModel(), "whisper auto-download");
  // 6. The application object, inside the engine's view.
  EngineContext* context = EngineBinding::context();
  VedivUzaveCameraApp::run(context ? context->view() : nullptr);
}

}  // namespace kelvo
