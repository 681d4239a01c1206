// The one symbol app.so exports: the engine calls it with its context.
#include "engine_binding.h"
#include "main.h"

#if defined(_WIN32)
#  define KELVO_APP_EXPORT __declspec(dllexport)
#else
#  define KELVO_APP_EXPORT __attribute__((visibility("default")))
#endif

extern "C" KELVO_APP_EXPORT void kelvo_application_main(kelvo::EngineContext* context) {
  kelvo::EngineBinding::attach(context);
  kelvo::main();
}
