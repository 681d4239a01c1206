// The one symbol app.so exports: the engine calls it with its context.
#include "engine_binding.h"
#include "main.h"

extern "C" __attribute__((visibility("default"))) void kelvo_application_main(kelvo::EngineContext* context) {
  kelvo::EngineBinding::attach(context);
  kelvo::main();
}
