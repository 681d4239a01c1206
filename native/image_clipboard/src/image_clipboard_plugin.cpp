#include "kelvo/image_clipboard/image_clipboard_service.h"

namespace {
class Implementation final : public kelvo::ImageClipboardService {};
}  // namespace

void KelvoImageClipboardRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::ImageClipboardService>(registrar, new Implementation());
}
