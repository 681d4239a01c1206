// What the application sees of the engine: its view, its arguments, its
// assets, the services published through the registrars, and the named
// method channels. The application gets one EngineContext in its entry and
// links nothing of the engine.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace kelvo {

// A named channel to native code. A channel that no handler serves answers
// its calls with a "not implemented" failure.
class MethodChannel {
 public:
  using Reply = std::function<void(bool ok, const QVariant& result, const QString& error)>;
  using Handler = std::function<void(const QString& method, const QVariant& arguments, Reply reply)>;

  virtual ~MethodChannel() = default;
  virtual QString name() const = 0;
  virtual void invokeMethod(const QString& method, const QVariant& arguments, Reply reply) = 0;
  virtual void setHandler(Handler handler) = 0;
};

class EngineContext {
 public:
  // The window holding the view was hidden (minimised or not visible) or
  // shown again. A change of focus or activation is neither.
  enum class Lifecycle { hidden, shown };
  using LifecycleListener = std::function<void(Lifecycle)>;

  virtual ~EngineContext() = default;

  // The root widget the host embeds; the application builds inside it.
  virtual QWidget* view() const = 0;
  // The entry arguments, UTF-8, in order (the program path is not among them).
  virtual std::vector<std::string> arguments() const = 0;
  // The engine's asset folder (absolute).
  virtual QString assetsFolder() const = 0;
  // The object a service published under `name`, or null.
  virtual void* service(const std::string& name) const = 0;
  // The names of the services in the order they registered.
  virtual std::vector<std::string> registeredServices() const = 0;
  // The channel of that name (made on first use, kept for the run).
  virtual MethodChannel* channel(const QString& name) = 0;
  // Calls `listener` on the application thread at each lifecycle change of
  // the window, until `owner` is destroyed.
  virtual void listenToLifecycle(QObject* owner, LifecycleListener listener) = 0;
};

}  // namespace kelvo

// The one entry app.so exports. The engine calls it once, on the
// application thread, after the host has registered the services.
extern "C" {
typedef void (*KelvoApplicationEntry)(kelvo::EngineContext* context);
}
#define KELVO_APPLICATION_ENTRY_SYMBOL "kelvo_application_main"
