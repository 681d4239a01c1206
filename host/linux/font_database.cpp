#include "start_up_task.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace kelvo::host {
namespace {

// The icon font is installed three times over: as TrueType and in the two
// compressed web forms, and the font database would use the last one it
// lists, the web form, whose every opening inflates the whole font first.
// Its glyphs are the same in each, so only the TrueType file is kept.
constexpr char kIconFontWebForms[] = R"(<?xml version="1.0"?>
<fontconfig>
  <selectfont>
    <rejectfont>
      <glob>*/material-design-icons-iconfont/*.woff</glob>
      <glob>*/material-design-icons-iconfont/*.woff2</glob>
    </rejectfont>
  </selectfont>
</fontconfig>
)";

// Fontconfig's own start (reading its set-up, then its font lists) with the
// rule above in between, done before Qt's font database asks for it; if the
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
