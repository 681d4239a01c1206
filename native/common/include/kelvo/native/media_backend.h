// The media back end of Qt Multimedia for this program's players.
#pragma once

#include <QtGlobal>

namespace kelvo::native {

// Qt 6.4's FFmpeg back end crashes without a sound device: GStreamer unless
// the user chose otherwise. Qt reads the choice when the first player is
// made. It changes the environment, which is only safe while the process
// has one thread: the C library may free the old list of variables while
// another thread's getenv (fontconfig's, as the start reads the fonts)
// still reads it. The host calls it first thing; a service made later
// finds it already chosen.
inline void chooseMediaBackend() {
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

}  // namespace kelvo::native
