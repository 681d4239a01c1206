#include "start_up_task.h"

#include "icon_font_rule.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace kelvo::host {
namespace {

// Fontconfig's own start (reading its set-up, then its font lists) with the
// host's rule in between, done before Qt's font database asks for it; if the
// application thread asked first, its set-up simply stands.
void setUpFontconfig() {
  FcConfig* config = FcInitLoadConfig();
  if (config == nullptr) return;
  if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kIconFontWebForms), FcFalse) &&
      FcConfigBuildFonts(config) && FcConfigSetCurrent(config)) {
    FcConfigDestroy(config);  // the current set-up holds its own reference
    return;
  }
  FcConfigDestroy(config);
}

}  // namespace

void ReadFontDatabase() {
  setUpFontconfig();
  (void)QFontDatabase::families();
}

}  // namespace kelvo::host
