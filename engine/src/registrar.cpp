/*
 * Holds one published object at a time: publishing releases the old one first, and a repeated
 * release destroys nothing twice.
 */
#include "registrar.h"

void KelvoRegistrar_::publish(void* newObject, void (*newDestroy)(void*)) {
  release();
  if (publications) publications->push_back(name);
  object = newObject;
  destroy = newDestroy;
}

void KelvoRegistrar_::release() {
  if (object != nullptr && destroy != nullptr) destroy(object);
  object = nullptr;
  destroy = nullptr;
}
