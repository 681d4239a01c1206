// The home screen's side of the capture screen: opening it, keeping each
// photo taken there in the camera roll, editing a photo under review and
// adding a kept video.
#pragma once

#include "services/captured_file.h"
#include "services/camera_item.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

class CameraRoll;

class CaptureHandOver {
 public:
  // The photo editor: the edited bytes, or nothing when the user backed out.
  using PhotoEditor =
      std::function<QCoro::Task<std::optional<QByteArray>>(const QWidget* context, QByteArray bytes, QString draftKey)>;

  struct Hooks {
    // Called with each photo added to the roll (the home screen's autoSave).
    std::function<void(const CameraItem&)> added;
    PhotoEditor editPhoto;
  };

  // `home` is the home screen: messages show there while it is shown.
  CaptureHandOver(QWidget* home, CameraRoll& roll, Hooks hooks);

  // Opens the capture screen and adds the video it answers; a failure is
  // said as "Could not use the camera: ".
  QCoro::Task<void> capture();
  // Adds the photo to the roll, then hands the new item to `added`.
  // Throws when the roll cannot take it (the capture screen says so).
  QCoro::Task<void> savePhoto(CapturedFile photo);
  // Edits the photo: the edited photo as a new file, or nothing.
  QCoro::Task<std::optional<CapturedFile>> reviewEdit(const QWidget* context, CapturedFile photo);

 private:
  QCoro::Task<void> addVideo(CapturedFile video);
  void say(const QString& text);

  QPointer<QWidget> home_;
  CameraRoll& roll_;
  Hooks hooks_;
};

}  // namespace kelvo
