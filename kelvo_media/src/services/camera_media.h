// The small shared types of the media services: the kind of a media item,
// and the one error of the media service, which carries a finished
// sentence for the user.
#pragma once

#include "enum_names.h"
#include "kelvo/engine/disk_full.h"
#include "kelvo/engine/sentence_error.h"

#include <QString>

#include <stdexcept>

namespace kelvo {

enum class CameraKind { photo, video, audio };

// Stored by member name.
inline constexpr EnumNames<CameraKind, 3> kCameraKindNames{{{
    {CameraKind::photo, "photo"},
    {CameraKind::video, "video"},
    {CameraKind::audio, "audio"},
}}};

// The text form of a member: "CameraKind." and its name.
inline QString cameraKindText(CameraKind kind) {
  return QStringLiteral("CameraKind.") + kCameraKindNames.qname(kind);
}

// The error of the media service and the editors. Its text form is the
// message alone; screens show it unchanged.
class CameraMediaException : public SentenceError {
 public:
  using SentenceError::SentenceError;
};

}  // namespace kelvo
