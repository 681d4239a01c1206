// What the capture screen lends the parts that take its photos and record
// its videos (its camera, its route, its messages and its redraw), and the
// helpers those parts share with it.
#pragma once

#include "services/captured_file.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace kelvo {

class CameraService;

using SavePhoto = std::function<QCoro::Task<void>(CapturedFile photo)>;
using EditPhoto = std::function<QCoro::Task<std::optional<CapturedFile>>(const QWidget* context, CapturedFile photo)>;
using KeepVideo = std::function<QCoro::Task<void>(CapturedFile video)>;

// The area the capture screen's failures are logged under.
inline constexpr const char* kCaptureArea = "windows camera";

// Lets the camera `id` go; a failure is logged.
QCoro::Task<void> disposeCamera(CameraService* service, int id);

struct CaptureScreenHooks {
  // The screen: the parts' guards, dialogs and messages go by it.
  QWidget* screen = nullptr;
  // The open camera, if any.
  std::function<std::optional<int>()> cameraId;
  // The camera service; throws when there is none.
  std::function<CameraService*()> platform;
  // Leaves the screen answering `answer`; false when the route was gone.
  std::function<bool(std::optional<CapturedFile> answer)> popWith;
  std::function<void(const QString& text)> say;
  // Shows the parts' new state.
  std::function<void()> rebuild;
};

}  // namespace kelvo
