// The engine: the project it runs, the registrars of the native services,
// and the application it loads into its view.
#pragma once

#include "frame_clock.h"
#include "kelvo/engine/engine_context.h"
#include "kelvo_engine.h"
#include "method_channel.h"
#include "registrar.h"
#include "window_watch.h"

#include <QPointer>

#include <map>
#include <memory>

namespace kelvo::engine {

struct Project {
  QString assetsFolder;  // absolute
  QString libraryPath;   // absolute
  std::string entrypoint;
  std::vector<std::string> arguments;
};

// Resolves the project's paths against the running program's folder.
Project projectFrom(const KelvoEngineProperties& properties);

class Engine final : public EngineContext {
 public:
  explicit Engine(Project project);
  ~Engine() override;

  // Loads the application library and finds its entry; false (with the
  // reason in the debug log) when the view cannot be made.
  bool load();
  // Makes the view and schedules the application's entry on the event
  // loop, after the host has registered the services.
  QWidget* start(int physicalWidth, int physicalHeight);
  void shutDown();

  KelvoRegistrar_* registrar(const std::string& name);
  FrameClock* frameClock() const { return frameClock_; }

  // EngineContext
  QWidget* view() const override { return view_; }
  std::vector<std::string> arguments() const override { return project_.arguments; }
  QString assetsFolder() const override { return project_.assetsFolder; }
  void* service(const std::string& name) const override;
  std::vector<std::string> registeredServices() const override { return publications_; }
  MethodChannel* channel(const QString& name) override;
  void listenToLifecycle(QObject* owner, LifecycleListener listener) override;

 private:
  Project project_;
  void* library_ = nullptr;
  KelvoApplicationEntry entry_ = nullptr;
  QPointer<QWidget> view_;
  FrameClock* frameClock_ = nullptr;
  WindowWatch* windowWatch_ = nullptr;  // a child of the view
  std::map<std::string, std::unique_ptr<KelvoRegistrar_>> registrars_;
  std::vector<std::string> registrationOrder_;
  std::vector<std::string> publications_;
  std::map<QString, std::unique_ptr<NamedMethodChannel>> channels_;
};

}  // namespace kelvo::engine

struct KelvoEngine_ {
  std::unique_ptr<kelvo::engine::Engine> engine;
};

struct KelvoViewController_ {
  std::unique_ptr<KelvoEngine_> engine;
};
