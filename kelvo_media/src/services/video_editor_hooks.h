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
  // Keeps an edited video where it belongs (in place of the item in the
  // camera roll), stored before it answers; fails with the reason.
  using KeepEdited = std::function<QCoro::Task<void>(QString path)>;
  // The simple video editor on a video: the path it answers (the same when
  // nothing changed), or nothing when the user backs out. Given `keep`,
  // "Done" hands a new file to it and drops the editor's draft and its own
  // file only once it is kept; a failure there keeps the editor open with
  // its draft. Without `keep` the answer is the caller's to keep.
  static inline std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString path, KeepEdited keep)>
      editVideo;
  // The media editor page, with a first file to add, or none.
  static inline std::function<QCoro::Task<void>(QWidget* context, std::optional<QString> path)> openMediaEditor;
};

}  // namespace kelvo
