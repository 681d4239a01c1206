// The photo editor's entrances that the camera uses, as process-wide
// function values. Each stays empty until the photo editor fills it; a
// reader treats an empty one as a feature that is not there.
#pragma once

#include "json_files.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kelvo {

// The image editor's configuration (image_editor/); the camera only passes
// it along.
struct ImageEditorConfig;
using PhotoEditorConfigs = std::shared_ptr<const ImageEditorConfig>;

struct PhotoEditHooks {
  // Stores an edited photo where the caller keeps it (the roll, the
  // capture's review); throws saying why when it cannot.
  using Keep = std::function<QCoro::Task<void>(QByteArray bytes)>;
  // Pushes the photo editor on encoded photo bytes with `configs` (none:
  // the editor's default), keeping its unfinished state under the draft key
  // (none: no draft); the edited JPEG bytes, or nothing. Given `keep`, Done
  // stores the result through it before the draft goes; when it fails the
  // editor stays open with its draft and says why.
  using EditPhoto = std::function<QCoro::Task<std::optional<QByteArray>>(
      QWidget* context, QByteArray bytes, PhotoEditorConfigs configs, std::optional<QString> draftKey, Keep keep)>;
  // Pushes the filter page on a photo or video; the filtered file, or nothing.
  using PickFilter = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString path, bool isVideo)>;

  static inline EditPhoto editPhoto;
  // The configuration the camera passes for its photos.
  static inline std::function<PhotoEditorConfigs()> cameraPhotoEditorConfigs;
  static inline PickFilter pickFilter;
};

// The photo editor's three face-filter hooks; the editor offers its Faces
// tool only while `open` is set and `enabled` answers true (or is unset).
struct PhotoEditorFaces {
  // The faces page on the photo and the held look (its JSON object): the
  // new bytes and look (none when it has no filter), or nothing.
  using Open = std::function<QCoro::Task<std::optional<std::pair<QByteArray, std::optional<Json>>>>(
      QWidget* context, QByteArray bytes, std::optional<Json> look)>;
  // The stored look drawn again over the photo.
  using Apply = std::function<QCoro::Task<QByteArray>(QByteArray bytes, Json look)>;

  static inline Open open;
  static inline Apply apply;
  static inline std::function<bool()> enabled;

  static bool shown() { return bool(open) && (!enabled || enabled()); }
};

// What a camera caller passes: the camera's configuration when it is set.
inline PhotoEditorConfigs cameraPhotoEditorConfigs() {
  return PhotoEditHooks::cameraPhotoEditorConfigs ? PhotoEditHooks::cameraPhotoEditorConfigs() : nullptr;
}

}  // namespace kelvo
