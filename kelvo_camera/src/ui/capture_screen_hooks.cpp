/*
 * Disposes a camera by id and catches any std::exception, so callers can await it without a
 * handler.
 */
#include "ui/capture_screen_hooks.h"

#include "kelvo/camera/camera_service.h"

#include "debug_log.h"

namespace kelvo {

QCoro::Task<void> disposeCamera(CameraService* service, int id) {
  try {
    auto disposing = service->dispose(id);
    co_await std::move(disposing);
  } catch (const std::exception& error) {
    debugLog(kCaptureArea, error);
  }
}

}  // namespace kelvo
