// Opening the capture screen: a full-screen dialog route over the
// navigator of `context`, answering a kept video, the photo taken when no
// onSavePhoto was given, or nothing.
#pragma once

#include "ui/windows_camera_page.h"

namespace kelvo {

struct CaptureOptions {
  SavePhoto onSavePhoto;
  EditPhoto onEditPhoto;
  VideoStart start = VideoStart::onTap;
  bool video = false;
  // A recording still running when the screen goes is handed here.
  KeepVideo onKeepInterrupted;
};

QCoro::Task<std::optional<CapturedFile>> captureWithCamera(const QWidget* context, CaptureOptions options);
QCoro::Task<std::optional<CapturedFile>> captureWithWindowsCamera(const QWidget* context, CaptureOptions options);

}  // namespace kelvo
