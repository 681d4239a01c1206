#include "kelvo/zstd/zstd_service.h"

namespace {
class Implementation final : public kelvo::ZstdService {};
}  // namespace

void KelvoZstdRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::ZstdService>(registrar, new Implementation());
}
