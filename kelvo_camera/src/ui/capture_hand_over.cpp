#include "ui/capture_hand_over.h"

#include "services/camera_media_io.h"
#include "services/camera_roll.h"
#include "ui/capture_with_camera.h"

#include "notification_bar.h"
#include "still_shown.h"
#include "worker.h"

#include <QFile>

#include <stdexcept>

namespace kelvo {
namespace {

QByteArray readWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
  return file.readAll();
}

}  // namespace

CaptureHandOver::CaptureHandOver(QWidget* home, CameraRoll& roll, Hooks hooks)
    : home_(home), roll_(roll), hooks_(std::move(hooks)) {}

void CaptureHandOver::say(const QString& text) {
  if (home_) NotificationBar::show(home_, text);
}

QCoro::Task<void> CaptureHandOver::capture() {
  QPointer<QWidget> home = home_;
  try {
    CaptureOptions options{
        .onSavePhoto = [this](CapturedFile photo) { return savePhoto(std::move(photo)); },
        .onEditPhoto = [this](const QWidget* context, CapturedFile photo) { return reviewEdit(context, std::move(photo)); },
        .onKeepInterrupted = [this](CapturedFile video) { return addVideo(std::move(video)); }};
    auto capturing = captureWithCamera(home_, std::move(options));
    const std::optional<CapturedFile> answer = co_await std::move(capturing);
    if (answer && home && answer->mimeType.startsWith(QStringLiteral("video"))) {
      auto adding = roll_.add(answer->path, CameraKind::video, answer->mimeType);
      co_await std::move(adding);
    }
  } catch (const std::exception& error) {
    if (home) say(QStringLiteral("Could not use the camera: ") + QString::fromStdString(error.what()));
  }
}

QCoro::Task<void> CaptureHandOver::addVideo(CapturedFile video) {
  auto adding = roll_.add(video.path, CameraKind::video, video.mimeType);
  co_await std::move(adding);
}

QCoro::Task<void> CaptureHandOver::savePhoto(CapturedFile photo) {
  const QString mime = photo.mimeType.isEmpty() ? kPhotoMime : photo.mimeType;
  auto adding = roll_.add(photo.path, CameraKind::photo, mime);
  const CameraItem item = co_await std::move(adding);
  if (hooks_.added) hooks_.added(item);
}

QCoro::Task<std::optional<CapturedFile>> CaptureHandOver::reviewEdit(const QWidget* context, CapturedFile photo) {
  QPointer<const QWidget> screen(context);
  QByteArray bytes;
  try {
    const QString path = photo.path;
    auto reading = onWorker([path] { return readWhole(path); });
    bytes = co_await std::move(reading);
  } catch (const std::exception& error) {
    say(QStringLiteral("Could not open the photo: ") + QString::fromStdString(error.what()));
    co_return std::nullopt;
  }
  if (!screen || !hooks_.editPhoto) co_return std::nullopt;
  auto editing = hooks_.editPhoto(context, bytes, photo.path);
  const std::optional<QByteArray> edited = co_await std::move(editing);
  if (!edited) co_return std::nullopt;
  auto keeping = keepPhoto(*edited);
  const QString kept = co_await std::move(keeping);
  co_return CapturedFile{kept, kPhotoMime};
}

}  // namespace kelvo
