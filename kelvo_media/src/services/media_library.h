// The kind and MIME type of a media file from its extension alone, and the
// device media library, which this desktop platform does not have.
#pragma once

#include "camera_media.h"

#include <QString>

#include <optional>

namespace kelvo {

struct MediaTypeInfo {
  CameraKind kind;
  QString mime;
};

// Decided from the text after the last "." of `path`, lower-cased; the file
// is never opened. Nothing for an extension that is not a media kind.
std::optional<MediaTypeInfo> mediaKindOf(const QString& path);

}  // namespace kelvo
