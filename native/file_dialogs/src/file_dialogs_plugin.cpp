#include "kelvo/file_dialogs/file_dialogs_service.h"

namespace {
class Implementation final : public kelvo::FileDialogs {};
}  // namespace

void KelvoFileDialogsRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::FileDialogs>(registrar, new Implementation());
}
