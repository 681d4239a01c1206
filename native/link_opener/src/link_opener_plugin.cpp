#include "kelvo/link_opener/link_opener_service.h"

namespace {
class Implementation final : public kelvo::LinkOpener {};
}  // namespace

void KelvoLinkOpenerRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::LinkOpener>(registrar, new Implementation());
}
