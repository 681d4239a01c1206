// A file handed out by the capture screen: its full path and its MIME type
// ("image/jpeg" or "video/mp4"). It lies in the temporary "camera" folder
// and belongs to whoever receives it.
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
