// The video editors' entrances that the camera uses, as process-wide
// function values, empty until the video editors fill them; an empty one
// means the feature is not there.
#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

struct VideoEditHooks {
  // The simple video editor on a video: the path it answers (the same when
  // nothing changed), or nothing when the user backs out.
  static inline std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString path)> editVideo;
  // The media editor page, with a first file to add, or none.
  static inline std::function<QCoro::Task<void>(QWidget* context, std::optional<QString> path)> openMediaEditor;
};

}  // namespace kelvo
