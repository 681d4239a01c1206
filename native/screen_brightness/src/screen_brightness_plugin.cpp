/*
 * Publishes a new object, with no behaviour beyond its interface, through the registrar it is
 * given.
 */
#include "kelvo/screen_brightness/screen_brightness_service.h"

namespace {
class Implementation final : public kelvo::ScreenBrightness {};
}  // namespace

void KelvoScreenBrightnessRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::ScreenBrightness>(registrar, new Implementation());
}
