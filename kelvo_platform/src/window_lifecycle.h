// The application window's lifecycle as the application sees it: hidden
// (minimised or not visible) and shown again, taken from the engine's window.
// A change of focus is neither. A change notifier on the application thread.
#pragma once

#include <QObject>

namespace kelvo {

class EngineContext;

class WindowLifecycle : public QObject {
  Q_OBJECT
 public:
  static WindowLifecycle& instance();

  // Listens to the engine's window (the application entry does this once).
  static void follow(EngineContext& context);

  bool isHidden() const { return hidden_; }
  // What the engine reported; also how tests hide and show the window.
  void report(bool hidden);

 signals:
  void hidden();
  void shown();

 private:
  WindowLifecycle() = default;
  bool hidden_ = false;
};

}  // namespace kelvo
