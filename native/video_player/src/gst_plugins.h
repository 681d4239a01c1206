// Whether the GStreamer plug-ins that playback needs are installed: without
// them the first media player of Qt 6.4 crashes, so a player asks first.
#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// Nothing when they are there (or another back end plays); else the
// reason in words.
std::optional<QString> missingPlaybackPlugins();

}  // namespace kelvo
