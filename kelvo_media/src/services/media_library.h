// The kind and MIME type of a media file from its extension alone, and the
// device media library, which this desktop platform does not have.
#pragma once

#include "camera_media.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace kelvo {

struct MediaTypeInfo {
  CameraKind kind;
  QString mime;
};

// Decided from the text after the last "." of `path`, lower-cased; the file
// is never opened. Nothing for an extension that is not a media kind.
std::optional<MediaTypeInfo> mediaKindOf(const QString& path);

// An item of the device media library. None is ever made on this platform.
struct LibraryItem {
  QString id;
};

// The device media library. This platform has none: the library holds
// nothing, never changes and never emits `changed()`; callers may still
// subscribe to it.
class MediaLibrary : public QObject {
  Q_OBJECT
 public:
  static MediaLibrary& instance();

  // Always false.
  static bool hasFolders();

  // The thumbnail of a library entry: always nothing.
  QCoro::Task<std::optional<QByteArray>> assetThumbnail(QString id);
  // Deletes nothing; answers the empty set of deleted ids.
  QCoro::Task<QSet<QString>> deleteItems(std::vector<LibraryItem> items);
  // Completes at once.
  QCoro::Task<void> reload();

 signals:
  void changed();

 private:
  MediaLibrary() = default;
};

}  // namespace kelvo
