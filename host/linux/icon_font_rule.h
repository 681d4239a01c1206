// The host's one font rule, given to fontconfig on top of the system's own.
#pragma once

namespace kelvo::host {

// The icon font is installed three times over: as TrueType and in the two
// compressed web forms, and the font database would use the last one it
// lists, the web form, whose every opening inflates the whole font first.
// Its glyphs are the same in each, so only the TrueType file is kept.
inline constexpr char kIconFontWebForms[] = R"(<?xml version="1.0"?>
<fontconfig>
  <selectfont>
    <rejectfont>
      <glob>*/material-design-icons-iconfont/*.woff</glob>
      <glob>*/material-design-icons-iconfont/*.woff2</glob>
    </rejectfont>
  </selectfont>
</fontconfig>
)";

}  // namespace kelvo::host
