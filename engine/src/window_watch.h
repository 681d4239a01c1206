// Follows the window that holds the engine's view between hidden (not
// visible, or minimised) and shown, and tells its listeners of each change.
// Activation and focus are not followed: another window taking the focus
// leaves this one shown.
#pragma once

#include "kelvo/engine/engine_context.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace kelvo::engine {

class WindowWatch final : public QObject {
 public:
  // Watches the top-level window of `view`, again after each reparenting.
  explicit WindowWatch(QWidget* view);

  bool hidden() const { return hidden_; }
  // Calls `listener` on each change until `owner` is destroyed.
  void listen(QObject* owner, EngineContext::LifecycleListener listener);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  void check();

  struct Listener {
    QPointer<QObject> owner;
    EngineContext::LifecycleListener call;
  };
  QPointer<QWidget> view_;
  QPointer<QWidget> window_;
  bool hidden_ = false;  // until the window says otherwise
  bool everShown_ = false;
  std::vector<Listener> listeners_;
};

}  // namespace kelvo::engine
