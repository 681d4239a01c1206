// How the simple video editor words a failure: the media service's own
// message when it has one, else the error's text.
#pragma once

#include "services/camera_media.h"

#include <QString>

#include <exception>

namespace kelvo::video_edit_internal {

inline QString errorText(const std::exception& error) {
  if (const auto* media = dynamic_cast<const CameraMediaException*>(&error)) return media->message();
  return QString::fromUtf8(error.what());
}

}  // namespace kelvo::video_edit_internal
