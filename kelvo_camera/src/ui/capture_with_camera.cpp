/*
 * Shows the camera page on the navigator found from a widget and returns what the page answers.
 * The general function forwards to the Windows one, which turns the options into the page's
 * configuration, pushes the route and stays suspended until the push yields its answer.
 */
#include "ui/capture_with_camera.h"

#include "navigator.h"

#include <stdexcept>

namespace kelvo {

QCoro::Task<std::optional<CapturedFile>> captureWithCamera(const QWidget* context, CaptureOptions options) {
  auto capturing = captureWithWindowsCamera(context, std::move(options));
  std::optional<CapturedFile> answer = co_await std::move(capturing);
  co_return answer;
}

QCoro::Task<std::optional<CapturedFile>> captureWithWindowsCamera(const QWidget* context, CaptureOptions options) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) throw std::runtime_error("There is no window to show the camera in.");
  WindowsCameraPage::Config config{.start = options.start,
                                   .video = options.video,
                                   .onSavePhoto = std::move(options.onSavePhoto),
                                   .onEditPhoto = std::move(options.onEditPhoto),
                                   .onKeepInterrupted = std::move(options.onKeepInterrupted)};
  // The lambda keeps its own copy of the configuration, since the callbacks have already been
  // moved out of `options`.
  auto route = std::make_unique<PageRoute>([config] { return new WindowsCameraPage(config); }, RouteSettings{}, true);
  auto pushing = navigator->pushFor<CapturedFile>(std::move(route));
  std::optional<CapturedFile> answer = co_await std::move(pushing);
  co_return answer;
}

}  // namespace kelvo
