/*
 * Makes the zstd service and publishes it, giving up its own ownership.
 */
#include "zstd_decompressor.h"

void KelvoZstdRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::ZstdService>(registrar, kelvo::makeZstdService().release());
}
