// One service's registrar: its name and the object it published.
#pragma once

#include <string>
#include <vector>

struct KelvoRegistrar_ {
  std::string name;
  void* object = nullptr;
  void (*destroy)(void*) = nullptr;
  // The engine's log of publications, in the order they happened.
  std::vector<std::string>* publications = nullptr;

  void publish(void* newObject, void (*newDestroy)(void*));
  void release();
};
