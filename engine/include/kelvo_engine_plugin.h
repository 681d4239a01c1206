/* What a native service library uses of the engine: its registrar, through
 * which it publishes the one object that implements its interface. */
#ifndef KELVO_ENGINE_PLUGIN_H_
#define KELVO_ENGINE_PLUGIN_H_

#include "kelvo_engine.h"

/* A service library exports its registration entry; the host, which only
 * calls it, sees a plain declaration (linked through the import library). */
#if defined(_WIN32)
#  if defined(KELVO_SERVICE_IMPLEMENTATION)
#    define KELVO_SERVICE_EXPORT __declspec(dllexport)
#  else
#    define KELVO_SERVICE_EXPORT
#  endif
#else
#  define KELVO_SERVICE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The registrar's name, as the host asked for it. */
KELVO_ENGINE_EXPORT const char* KELVO_ENGINE_API_CALL KelvoRegistrarGetName(KelvoRegistrarRef registrar);

/* Publishes `object` under the registrar's name. The engine owns it from
 * now on and calls `destroy` when it shuts down. A second publication
 * under the same name replaces (and destroys) the first. */
KELVO_ENGINE_EXPORT void KELVO_ENGINE_API_CALL
KelvoRegistrarPublish(KelvoRegistrarRef registrar, void* object, void (*destroy)(void*));

#ifdef __cplusplus
}

namespace kelvo {

// Publishes a service object through its registrar. `Interface` is the
// abstract class the application looks up; the pointer is published as an
// `Interface*`, so the application's static cast from the looked-up pointer
// is exact.
template <class Interface, class Implementation>
void publishService(KelvoRegistrarRef registrar, Implementation* implementation) {
  Interface* object = implementation;
  KelvoRegistrarPublish(registrar, object,
                        [](void* p) { delete static_cast<Interface*>(p); });
}

}  // namespace kelvo
#endif

#endif /* KELVO_ENGINE_PLUGIN_H_ */
