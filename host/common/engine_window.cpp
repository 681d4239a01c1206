/*
 * Hosts an engine's view inside a platform window and ties the engine's life to that window.
 * Creation starts the engine, registers the plugins, embeds the view and leaves showing the window
 * to the next-frame callback. Window messages go to the view controller first and to
 * PlatformWindow if it does not claim them. A null viewController means there is no engine to ask,
 * as before creation and after destruction.
 */
#include "engine_window.h"

#include "native_plugins.h"

namespace kelvo::host {

EngineWindow::EngineWindow(const EngineProject& project) : project(project) {}

EngineWindow::~EngineWindow() { viewController.reset(); }

bool EngineWindow::OnWindowCreated() {
  if (!PlatformWindow::OnWindowCreated()) return false;

  const WindowRect frame = ClientBounds();
  KelvoEngineRef created = CreateEngine(project);
  viewController.reset(KelvoViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, created));
  if (!viewController) return false;
  KelvoEngineRef engine = KelvoViewControllerGetEngine(viewController.get());
  KelvoViewRef view = KelvoViewControllerGetView(viewController.get());
  if (engine == nullptr || view == nullptr) return false;

  RegisterNativePlugins(engine);
  EmbedChildView(static_cast<WindowHandle>(KelvoViewGetNativeWindow(view)));
  // The callback must be a plain function pointer, so the lambda captures nothing and the window
  // travels as the user pointer.
  KelvoEngineSetNextFrameCallback(
      engine, [](void* self) { static_cast<EngineWindow*>(self)->ShowNormal(); }, this);
  // A frame must follow even when the application drew one before the
  // callback was set.
  KelvoViewControllerForceRedraw(viewController.get());
  return true;
}

void EngineWindow::OnWindowDestroyed() {
  if (viewController) {
    // Moving the controller out empties the member first, so a message handled during its teardown
    // skips the controller and reaches PlatformWindow.
    auto controller = std::move(viewController);
    controller.reset();
  }
  PlatformWindow::OnWindowDestroyed();
}

MessageResult EngineWindow::HandleWindowMessage(WindowHandle window, MessageId message, WParam wparam,
                                                LParam lparam) {
  if (viewController) {
    KelvoMessageResult result = 0;
    if (KelvoViewControllerHandleTopLevelWindowMessage(viewController.get(), window, message, wparam, lparam,
                                                        &result)) {
      return static_cast<MessageResult>(result);
    }
  }
  if (message == kFontChangeMessage && viewController) {
    KelvoEngineReloadSystemFonts(KelvoViewControllerGetEngine(viewController.get()));
  }
  return PlatformWindow::HandleWindowMessage(window, message, wparam, lparam);
}

}  // namespace kelvo::host
