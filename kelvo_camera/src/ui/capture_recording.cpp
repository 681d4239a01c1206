#include "ui/capture_recording.h"

#include "services/camera_enums.h"
#include "services/recording_clock.h"
#include "services/recording_folder.h"
#include "services/recording_pieces.h"
#include "ui/stop_dialog.h"

#include "kelvo/camera/camera_service.h"

#include "background.h"
#include "clock.h"
#include "debug_log.h"
#include "desktop/recording_now.h"
#include "still_shown.h"
#include "worker.h"
#include "messages/failure_text.h"
#include "navigation/routes.h"

#include <QFile>
#include <QFileInfo>

namespace kelvo {
namespace {

// Deletes a file and waits; throws when it stays.
QCoro::Task<void> forgetNow(QString path) {
  auto removing = onWorker([path] { return QFile::remove(path) || !QFile::exists(path); });
  if (!co_await std::move(removing)) throw std::runtime_error(("Cannot delete " + path).toStdString());
}

// A recording still running when the screen went: stopped and handed
// over, then the camera is disposed. Until the roll holds it the video
// stays in its recording folder, for the next start's recovery should
// anything fail or the program end first.
QCoro::Task<void> keepInterrupted(CameraService* service, int id, QString piece, KeepVideo keep) {
  try {
    auto stopping = service->stopVideoRecording(id);
    const QString file = co_await std::move(stopping);
    std::optional<QString> playing;
    if (keep) {
      auto judging = RecordingFolder::playable(file);
      playing = co_await std::move(judging);
    }
    if (playing) {
      auto keeping = keep(CapturedFile{*playing, kVideoMime});
      co_await std::move(keeping);
    } else {
      RecordingFolder::release(file);
    }
  } catch (const std::exception& error) {
    debugLog(kCaptureArea, error);
    RecordingFolder::release(piece);
  }
  auto disposing = disposeCamera(service, id);
  co_await std::move(disposing);
}

}  // namespace

CaptureRecording::CaptureRecording(CaptureScreenHooks hooks, VideoStart start, KeepVideo keepInterrupted)
    : hooks_(std::move(hooks)), start_(start), keepInterrupted_(std::move(keepInterrupted)) {
  clockTimer_.setInterval(500);
  QObject::connect(&clockTimer_, &QTimer::timeout, &clockTimer_, [this] { hooks_.rebuild(); });
}

bool CaptureRecording::takeOverCamera(CameraService* service, std::optional<int> cameraId) {
  if (recording_ && !stopping_ && cameraId && service) {
    // The window went while recording: what was recorded is kept.
    startLogged(keepInterrupted(service, *cameraId, piece_, keepInterrupted_), kCaptureArea);
    return true;
  }
  return stopping_;  // the stop under way disposes the camera when it ends
}

QCoro::Task<void> CaptureRecording::startRecording() {
  cancelCountdown();
  const std::optional<int> cameraId = hooks_.cameraId();
  if (!cameraId || recording_) co_return;
  auto shown = stillShown(hooks_.screen);
  const int id = *cameraId;
  std::optional<QString> piece;
  try {
    // The recording is written where the next start recovers it should
    // the program end before it is stopped.
    const QDateTime since = QDateTime::currentDateTime();
    auto making = RecordingFolder::make(since);
    piece = co_await std::move(making);
    if (!shown || hooks_.cameraId() != id || recording_) {
      auto removing = RecordingFolder::remove(*piece);
      co_await std::move(removing);
      co_return;
    }
    auto starting = hooks_.platform()->startVideoRecording(id, *piece);
    co_await std::move(starting);
    if (!shown) co_return;  // the screen's end keeps what the camera records
    RecordingNow::set(hooks_.screen, true);
    recording_ = true;
    piece_ = *piece;
    recordingSince_ = since;
    clockTimer_.start();
    hooks_.rebuild();
  } catch (const std::exception& error) {
    if (piece) startLogged(RecordingFolder::remove(*piece), kCaptureArea);
    if (shown) hooks_.say(QStringLiteral("Recording could not start: ") + failureText(error));
  }
}

QString CaptureRecording::clock() const {
  if (!recordingSince_) return recordingClock(std::nullopt);
  return recordingClock(recordingSince_->msecsTo(QDateTime::currentDateTime()));
}

QCoro::Task<void> CaptureRecording::askStop() {
  // A stop under way (one that broke off, say) has already chosen.
  if (askingStop_ || stopping_) co_return;
  auto shown = stillShown(hooks_.screen);
  askingStop_ = true;
  auto asking = askStopRecording(hooks_.screen, true, [this](QWidget* dialog) { stopDialog_ = dialog; });
  const StopChoice choice = co_await std::move(asking);
  if (!shown) co_return;
  askingStop_ = false;
  stopDialog_.clear();
  if (!recording_ || stopping_) co_return;
  if (choice == StopChoice::save) {
    auto stopping = stopRecording(false);
    co_await std::move(stopping);
  } else if (choice == StopChoice::discard) {
    auto stopping = stopRecording(true);
    co_await std::move(stopping);
  }
}

QCoro::Task<void> CaptureRecording::stopRecording(bool discard) {
  const std::optional<int> cameraId = hooks_.cameraId();
  if (!cameraId || !recording_ || stopping_) co_return;
  auto shown = stillShown(hooks_.screen);
  CameraService* service = hooks_.platform();
  const int id = *cameraId;
  const QString piece = piece_;
  const KeepVideo keepInterrupted = keepInterrupted_;
  clockTimer_.stop();
  stopping_ = true;
  RecordingNow::set(hooks_.screen, false);
  hooks_.rebuild();
  std::optional<QString> kept;
  try {
    auto stopping = service->stopVideoRecording(id);
    const QString file = co_await std::move(stopping);
    if (discard) {
      auto deleting = forgetNow(file);
      co_await std::move(deleting);
      auto removing = RecordingFolder::remove(file);
      co_await std::move(removing);
      if (!shown) {
        startLogged(disposeCamera(service, id), kCaptureArea);
        co_return;
      }
      // The stop is over: the screen's end lets the camera go.
      recording_ = false;
      stopping_ = false;
      hooks_.popWith(std::nullopt);
      co_return;
    }
    kept = file;
  } catch (const std::exception& error) {
    // A recording that broke off (a full disk) keeps what was written.
    const bool broke = shown && broken_ && QFileInfo(piece).size() > 0;
    if (!broke) {
      // What was recorded stays in its folder for the next start's recovery.
      RecordingFolder::release(piece);
      if (!shown) {
        debugLog(kCaptureArea, error);
        startLogged(disposeCamera(service, id), kCaptureArea);
        co_return;
      }
      stopFailed(QStringLiteral("The recording could not be kept: ") + failureText(error));
      co_return;
    }
    debugLog(kCaptureArea, error);
    kept = piece;
  }
  // What is filed is what plays of the recording, judged as the next
  // start's recovery judges a piece; the screen shows it is saving.
  if (shown) {
    saving_ = true;
    hooks_.rebuild();
  }
  auto judging = RecordingFolder::playable(*kept);
  const std::optional<QString> playing = co_await std::move(judging);
  if (!playing) {
    // Nothing of it plays: it stays in its folder for the next start.
    RecordingFolder::release(*kept);
    if (!shown) {
      startLogged(disposeCamera(service, id), kCaptureArea);
      co_return;
    }
    RecoveryResult left;
    left.kept = 1;
    left.unsaved = 1;
    left.keptIn = {QFileInfo(*kept).absolutePath()};
    stopFailed(keptNotice(left).value_or(QString()));
    co_return;
  }
  // The video is answered where it was recorded, or as what plays of it:
  // its folder goes once the roll holds its copy.
  const CapturedFile video{*playing, kVideoMime};
  if (!shown) {
    // The screen went during the stop: the video is still kept.
    if (keepInterrupted) {
      auto keeping = keepInterrupted(video);
      co_await std::move(keeping);
    } else {
      RecordingFolder::release(video.path);
    }
    startLogged(disposeCamera(service, id), kCaptureArea);
    co_return;
  }
  stopOver();
  if (!hooks_.popWith(video)) RecordingFolder::release(video.path);
}

void CaptureRecording::stopOver() {
  recording_ = false;
  stopping_ = false;
  saving_ = false;
  broken_ = false;
  recordingSince_.reset();
}

void CaptureRecording::stopFailed(const QString& sentence) {
  stopOver();
  hooks_.say(sentence);
  hooks_.rebuild();
}

void CaptureRecording::recordingBroke(int cameraId, const QString& message) {
  breakOff(cameraId, QStringLiteral("The recording stopped: ") + message +
                         QStringLiteral(". What was recorded until then is kept."));
}

void CaptureRecording::cameraStopped(int cameraId, const QString& message) {
  breakOff(cameraId, QStringLiteral("The camera stopped: ") + message +
                         QStringLiteral(". What was recorded until then is kept."));
}

void CaptureRecording::breakOff(int cameraId, const QString& sentence) {
  if (!recording_ || stopping_ || hooks_.cameraId() != cameraId) return;
  broken_ = true;
  hooks_.say(sentence);
  startLogged(stopRecording(false), kCaptureArea);
  // What was recorded is kept, as the banner says: the stop dialog's
  // choices are over.
  if (stopDialog_) closeRouteOf(stopDialog_);
}

// The start of recording.

void CaptureRecording::maybeAutoStart(bool video) {
  if (autoStarted_ || !video || start_ == VideoStart::onTap) return;
  autoStarted_ = true;
  if (start_ == VideoStart::now) {
    startLogged(startRecording(), kCaptureArea);
    return;
  }
  countdown_ = 3;
  startLogged(countDown(++countdownSerial_), kCaptureArea);
  hooks_.rebuild();
}

// One step a second on the clock until the count is over; a stop (or a new
// count) in the meantime ends this one.
QCoro::Task<void> CaptureRecording::countDown(std::uint64_t serial) {
  auto shown = stillShown(hooks_.screen);
  for (;;) {
    auto waiting = Clock::pause(std::chrono::seconds(1));
    co_await std::move(waiting);
    if (!shown || countdownSerial_ != serial) co_return;
    const std::optional<int> next = countdownAfterTick(countdown_);
    if (!next) break;
    countdown_ = next;
    hooks_.rebuild();
  }
  countdown_.reset();
  hooks_.rebuild();
  startLogged(startRecording(), kCaptureArea);
}

void CaptureRecording::cancelCountdown() {
  ++countdownSerial_;
  if (countdown_) {
    countdown_.reset();
    hooks_.rebuild();
  }
}

void CaptureRecording::tapCountdown() {
  cancelCountdown();
  hooks_.say(QStringLiteral("Countdown stopped: press record when ready."));
}

}  // namespace kelvo
