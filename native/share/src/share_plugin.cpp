#include "kelvo/share/share_service.h"

namespace {
class Implementation final : public kelvo::ShareService {};
}  // namespace

void KelvoShareRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::ShareService>(registrar, new Implementation());
}
