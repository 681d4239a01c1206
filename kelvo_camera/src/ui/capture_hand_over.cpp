/*
 * Carries photos and videos from the capture screen into the camera roll. The callbacks and
 * coroutines share one constant state block through a shared_ptr, so work under way can finish
 * after this object has gone. Photos arrive by callback during the capture, while a finished video
 * is the capture's answer and is filed afterwards; an interrupted one reaches the same filing step
 * by callback. Saving a photo lets exceptions pass to the caller, whereas failures to file a video
 * or read a photo for editing become messages on the home screen.
 */
#include "ui/capture_hand_over.h"

#include "services/camera_media.h"
#include "services/camera_media_io.h"
#include "services/camera_roll.h"
#include "services/photo_file.h"
#include "services/recording_folder.h"
#include "ui/capture_with_camera.h"

#include "debug_log.h"
#include "messages/notification_bar.h"
#include "messages/failure_text.h"
#include "worker.h"

#include <QFile>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include <stdexcept>

namespace kelvo {
namespace {

// The edited photo written as a new capture, its path left in `kept`.
QCoro::Task<void> keepEdited(std::shared_ptr<std::optional<QString>> kept, QByteArray bytes) {
  // If keeping throws, the assignment is skipped and `kept` stays empty, which the edit review
  // takes as no result.
  auto keeping = keepPhoto(std::move(bytes));
  *kept = co_await std::move(keeping);
}

}  // namespace

CaptureHandOver::CaptureHandOver(QWidget* home, CameraRoll& roll, Hooks hooks)
    : state_(std::make_shared<const State>(State{home, &roll, std::move(hooks)})) {}

void CaptureHandOver::say(const State& state, const QString& text) {
  // The QPointer turns null when the home widget is destroyed, so a late message is dropped.
  if (state.home) NotificationBar::show(state.home, text);
}

QCoro::Task<void> CaptureHandOver::capture() {
  // The local copy keeps the state alive across the waits below, which therefore don't depend on
  // `this`.
  const std::shared_ptr<const State> state = state_;
  try {
    CaptureOptions options{
        .onSavePhoto = [state](CapturedFile photo) { return savePhotoWith(state, std::move(photo)); },
        .onKeepInterrupted = [state](CapturedFile video) { return addVideoWith(state, std::move(video)); }};
    if (state->hooks.editPhoto) {
      options.onEditPhoto = [state](const QWidget* context, CapturedFile photo) {
        return reviewEditWith(state, context, std::move(photo));
      };
    }
    auto capturing = captureWithCamera(state->home, std::move(options));
    const std::optional<CapturedFile> answer = co_await std::move(capturing);
    // Photos were already handed over through onSavePhoto, so only an answer such as "video/mp4"
    // is filed here.
    if (answer && answer->mimeType.startsWith(QStringLiteral("video"))) {
      auto keeping = addVideoWith(state, *answer);
      co_await std::move(keeping);
    }
  } catch (const std::exception& error) {
    say(*state, QStringLiteral("Could not use the camera: ") + failureText(error));
  }
}

QCoro::Task<void> CaptureHandOver::addVideoWith(std::shared_ptr<const State> state, CapturedFile video) {
  // A test hook: the video waits here, before the roll takes it, so a test
  // can end the program in that window.
  while (qEnvironmentVariable("KELVO_TEST_HOLD_RECORDINGS") == QStringLiteral("1")) {
    auto holding = QCoro::sleepFor(std::chrono::milliseconds(200));
    co_await std::move(holding);
  }
  // Caught here, a filing failure never reaches capture(), which would blame the camera for it.
  try {
    auto filing = RecordingFolder::fileIn(*state->roll, video.path, video.mimeType);
    co_await std::move(filing);
  } catch (const std::exception& error) {
    debugLog("capture", error);
    const QString why = failureText(error);
    say(*state, why == QString::fromLatin1(kDiskFullSentence)
                    ? QStringLiteral("The disk is full. The recording is kept and will be filed when there is room.")
                    : QStringLiteral("The recording is kept and will be filed at the next start: ") + why);
    co_return;
  }
}

QCoro::Task<void> CaptureHandOver::savePhoto(CapturedFile photo) {
  auto saving = savePhotoWith(state_, std::move(photo));
  co_await std::move(saving);
}

QCoro::Task<void> CaptureHandOver::savePhotoWith(std::shared_ptr<const State> state, CapturedFile photo) {
  const QString mime = photo.mimeType.isEmpty() ? kPhotoMime : photo.mimeType;
  auto adding = state->roll->add(photo.path, CameraKind::photo, mime);
  const CameraItem item = co_await std::move(adding);
  // Reached only once the roll has taken the photo; if add throws, the hook isn't told.
  if (state->hooks.added) {
    auto telling = state->hooks.added(item);
    co_await std::move(telling);
  }
}

QCoro::Task<std::optional<CapturedFile>> CaptureHandOver::reviewEdit(const QWidget* context, CapturedFile photo) {
  auto editing = reviewEditWith(state_, context, std::move(photo));
  std::optional<CapturedFile> edited = co_await std::move(editing);
  co_return edited;
}

QCoro::Task<std::optional<CapturedFile>> CaptureHandOver::reviewEditWith(std::shared_ptr<const State> state,
                                                                        const QWidget* context, CapturedFile photo) {
  // The screen may be destroyed while the photo is being read, so it is tracked here and tested
  // again before the editor opens.
  QPointer<QWidget> screen(const_cast<QWidget*>(context));
  QByteArray bytes;
  try {
    const QString path = photo.path;
    auto reading = onWorker([path] { return readPhotoFile(path); });
    bytes = co_await std::move(reading);
  } catch (const std::exception& error) {
    say(*state, QStringLiteral("Could not open the photo: ") + failureText(error));
    co_return std::nullopt;
  }
  if (!screen || !state->hooks.editPhoto) co_return std::nullopt;
  // The editor keeps its result before it lets its draft go.
  auto kept = std::make_shared<std::optional<QString>>();
  // The closure and the keeping coroutine each hold a share of the slot, so a late write still has
  // somewhere to go.
  PhotoEditHooks::Keep keep = [kept](QByteArray edited) { return keepEdited(kept, std::move(edited)); };
  auto editing = state->hooks.editPhoto(screen.data(), bytes, cameraPhotoEditorConfigs(), photo.path, std::move(keep));
  (void)co_await std::move(editing);
  // A kept result counts even when the editor was left while keeping it.
  if (!*kept) co_return std::nullopt;
  // The answer comes from the slot filled by `keep`, not from the editor's return value, and
  // carries the photo MIME type whatever the original had.
  co_return CapturedFile{**kept, kPhotoMime};
}

}  // namespace kelvo
