/*
 * Publishes a new object, with no behaviour beyond its interface, through the registrar it is
 * given.
 */
#include "kelvo/secure_storage/secure_storage_service.h"

namespace {
class Implementation final : public kelvo::SecureStorage {};
}  // namespace

void KelvoSecureStorageRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::SecureStorage>(registrar, new Implementation());
}
