// The photo editor's entrances that the camera uses, as process-wide
// function values. Each stays empty until the photo editor fills it; a
// reader treats an empty one as a feature that is not there.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

struct PhotoEditHooks {
  // Pushes the photo editor on encoded photo bytes, keeping its unfinished
  // state under the draft key; the edited JPEG bytes, or nothing.
  using EditPhoto = std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context, QByteArray bytes,
                                                                          QString draftKey)>;
  // Pushes the filter page on a photo or video; the filtered file, or nothing.
  using PickFilter = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString path, bool isVideo)>;

  static inline EditPhoto editPhoto;
  static inline PickFilter pickFilter;
};

// The photo editor's three face-filter hooks; the editor offers its Faces
// tool only while `open` is set and `enabled` answers true.
struct PhotoEditorFaces {
  static inline std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context, QByteArray bytes)> open;
  static inline std::function<QCoro::Task<QByteArray>(QByteArray bytes)> apply;
  static inline std::function<bool()> enabled;
};

}  // namespace kelvo
