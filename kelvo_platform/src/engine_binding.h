// The application's binding to the engine: the context the engine handed
// the entry, and the services published through it, looked up by name.
#pragma once

#include "kelvo/engine/engine_context.h"

#include <map>
#include <string>

namespace kelvo {

class EngineBinding {
 public:
  // Called by the application entry with the engine's context.
  static void attach(EngineContext* context);
  // The step that comes before any use of the engine's services. Answers
  // whether an engine is attached (tests run without one).
  static bool ensureInitialized();
  static EngineContext* context();

  // The service object published under `name`: a test's stand-in first,
  // then the engine's. Null when neither has one.
  static void* service(const std::string& name);

  // Tests: serve `object` under `name` (null removes it).
  static void setServiceForTesting(const std::string& name, void* object);
};

// The service of interface `S` (which names its registrar), or null.
template <class S>
S* service() {
  return static_cast<S*>(EngineBinding::service(S::kRegistrarName));
}

}  // namespace kelvo
