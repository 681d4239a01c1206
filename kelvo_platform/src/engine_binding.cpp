/*
 * Holds one engine context for the whole process and answers service lookups through it. Until
 * attach() is given a context, only objects registered by tests are found. The pointers are kept
 * as given, and nothing here deletes them.
 */
#include "engine_binding.h"

#include "window_lifecycle.h"

namespace kelvo {
namespace {

EngineContext*& attached() {
  static EngineContext* context = nullptr;
  return context;
}

std::map<std::string, void*>& testServices() {
  static std::map<std::string, void*> services;
  return services;
}

}  // namespace

void EngineBinding::attach(EngineContext* context) {
  attached() = context;
  if (context) WindowLifecycle::follow(*context);
}

bool EngineBinding::ensureInitialized() { return attached() != nullptr; }

EngineContext* EngineBinding::context() { return attached(); }

void* EngineBinding::service(const std::string& name) {
  auto& overrides = testServices();
  if (auto found = overrides.find(name); found != overrides.end()) return found->second;
  return attached() ? attached()->service(name) : nullptr;
}

// service<S>() casts the stored pointer straight back to S*, so `object` must be an S* before it
// becomes void*: a pointer to a derived class may hold another address.
void EngineBinding::setServiceForTesting(const std::string& name, void* object) {
  if (object == nullptr) {
    testServices().erase(name);
  } else {
    testServices()[name] = object;
  }
}

}  // namespace kelvo
