// The small shared types of the media services: the kind of a media item,
// and the one error of the media service, which carries a finished
// sentence for the user.
#pragma once

#include "enum_names.h"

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
class CameraMediaException : public std::runtime_error {
 public:
  explicit CameraMediaException(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const noexcept { return message_; }

 private:
  QString message_;
};

}  // namespace kelvo
