#include "main.h"

#include "engine_binding.h"
#include "kelvo_camera_faces.h"
#include "vedivuzave_camera_app.h"

#include "background.h"
#include "services/sound_editor_hooks.h"

namespace kelvo {

void main() {
  // 1. The engine's binding comes before any use of its services.
  EngineBinding::ensureInitialized();
  // 2-3. The transcriber and the settings cards are set by sound editing
  //      and the settings screen where they are built; until then their
  //      hooks stay empty and their features are not offered.
  // 4. The photo editor's face hooks.
  KelvoCamera::attachFacesToPhotoEditor();
  // 5. The speech model is made ready beside the start-up, not awaited.
  if (SoundEditHooks::ensureModel) startLogged(SoundEditHooks::ensureModel(), "whisper auto-download");
  // 6. The application object, inside the engine's view.
  EngineContext* context = EngineBinding::context();
  VedivUzaveCameraApp::run(context ? context->view() : nullptr);
}

}  // namespace kelvo
