// The home screen's side of the capture screen: opening it, keeping each
// photo taken there in the camera roll, editing a photo under review and
// adding a kept video, also one whose recording was cut off by the window
// closing.
#pragma once

#include "services/captured_file.h"
#include "services/camera_item.h"
#include "services/photo_editor_hooks.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class CameraRoll;

class CaptureHandOver {
 public:
  // The photo editor: the edited bytes, or nothing when the user backed out.
  using PhotoEditor = PhotoEditHooks::EditPhoto;

  struct Hooks {
    // Awaited with each photo added to the roll (the home screen's autoSave).
    std::function<QCoro::Task<void>(CameraItem)> added;
    // Without it the review offers no edit.
    PhotoEditor editPhoto;
  };

  // `home` is the home screen: messages show there while it is shown. The
  // roll outlives every capture (a recording cut off by the window closing
  // is added after the home screen has gone).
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
  struct State {
    QPointer<QWidget> home;
    CameraRoll* roll;
    Hooks hooks;
  };
  static QCoro::Task<void> savePhotoWith(std::shared_ptr<const State> state, CapturedFile photo);
  static QCoro::Task<std::optional<CapturedFile>> reviewEditWith(std::shared_ptr<const State> state,
                                                                 const QWidget* context, CapturedFile photo);
  static QCoro::Task<void> addVideoWith(std::shared_ptr<const State> state, CapturedFile video);
  static void say(const State& state, const QString& text);

  std::shared_ptr<const State> state_;
};

}  // namespace kelvo
