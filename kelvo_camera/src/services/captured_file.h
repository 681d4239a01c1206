// A file handed out by the capture screen: its full path and its MIME type
// ("image/jpeg" or "video/mp4"). A photo lies in the temporary "camera"
// folder; a kept video is still in its recording folder (RecordingFolder),
// which its receiver removes once the video is safe in the roll. The file
// belongs to whoever receives it.
#pragma once

#include <QString>

namespace kelvo {

struct CapturedFile {
  QString path;
  QString mimeType;
  bool operator==(const CapturedFile&) const = default;
};

inline const QString kPhotoMime = QStringLiteral("image/jpeg");
inline const QString kVideoMime = QStringLiteral("video/mp4");

}  // namespace kelvo
