#include "main.h"

#include "engine_binding.h"
#include "vedivuzave_camera_app.h"

namespace kelvo {

void main() {
  // 1. The engine's binding comes before any use of its services.
  EngineBinding::ensureInitialized();
  // 2-5. The hooks that loosely coupled parts find each other through are
  //      filled here as those parts arrive.
  // 6. The application object, inside the engine's view.
  EngineContext* context = EngineBinding::context();
  VedivUzaveCameraApp::run(context ? context->view() : nullptr);
}

}  // namespace kelvo
