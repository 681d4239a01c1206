/*
 * Turns the engine's lifecycle changes into hidden and shown signals, sent only when the state
 * differs from the last.
 */
#include "window_lifecycle.h"

#include "kelvo/engine/engine_context.h"

namespace kelvo {

WindowLifecycle& WindowLifecycle::instance() {
  // Never deleted, so the pointer the listener captures stays valid.
  static WindowLifecycle* lifecycle = new WindowLifecycle();
  return *lifecycle;
}

void WindowLifecycle::follow(EngineContext& context) {
  WindowLifecycle* lifecycle = &instance();
  context.listenToLifecycle(lifecycle, [lifecycle](EngineContext::Lifecycle change) {
    lifecycle->report(change == EngineContext::Lifecycle::hidden);
  });
}

void WindowLifecycle::report(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  // The parameter hides the signal's name, hence the this-> below.
  if (hidden)
    emit this->hidden();
  else
    emit shown();
}

}  // namespace kelvo
