// EngineWindow: the host's one top-level window. Once its native window
// exists it starts the engine, registers the services, embeds the engine's
// view as its only child and shows itself on the engine's first frame.
#pragma once

#include "engine_project.h"
#include "platform_window.h"  // the platform's top-level window base

#include <memory>

namespace kelvo::host {

class EngineWindow : public PlatformWindow {
 public:
  explicit EngineWindow(const EngineProject& project);
  ~EngineWindow() override;

 protected:
  MessageResult HandleWindowMessage(WindowHandle window, MessageId message, WParam wparam,
                                    LParam lparam) override;
  bool OnWindowCreated() override;
  void OnWindowDestroyed() override;

 private:
  struct ControllerDeleter {
    void operator()(KelvoViewControllerRef controller) const { KelvoViewControllerDestroy(controller); }
  };

  EngineProject project;
  std::unique_ptr<KelvoViewController_, ControllerDeleter> viewController;
};

}  // namespace kelvo::host
