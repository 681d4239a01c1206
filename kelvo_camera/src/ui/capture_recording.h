// The capture screen's videos: the start of a recording (on a tap, at once
// or after a countdown), its clock, its stop (asked, or at once when
// writing it fails or the camera stops delivering) and the hand-over of the
// kept video, also of one still running when the screen goes.
#pragma once

#include "services/video_start.h"
#include "ui/capture_screen_hooks.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace kelvo {

class CaptureRecording {
 public:
  // `keepInterrupted` takes a recording that was still running when the
  // screen went, once it is stopped; without it the video stays in its
  // folder for the next start's recovery.
  CaptureRecording(CaptureScreenHooks hooks, VideoStart start, KeepVideo keepInterrupted);

  bool recording() const { return recording_; }
  bool stopping() const { return stopping_; }
  // A stopped recording is judged for what of it plays before it is kept.
  bool saving() const { return saving_; }
  std::optional<int> countdown() const { return countdown_; }
  QString clock() const;

  QCoro::Task<void> startRecording();
  QCoro::Task<void> askStop();
  // Writing the recording failed: it stops at once, keeping what was written.
  void recordingBroke(int cameraId, const QString& message);
  // The camera stopped delivering: the recording stops at once, keeping
  // what was recorded.
  void cameraStopped(int cameraId, const QString& message);
  // The camera opened in `video` mode: the first time, a recording that
  // starts by itself starts, or its countdown.
  void maybeAutoStart(bool video);
  void tapCountdown();

  void stopClock() { clockTimer_.stop(); }
  // The screen goes with `cameraId` open: a recording still running is
  // stopped and kept, then the camera disposed; a stop under way disposes
  // it when it ends. True when the camera is thus the recording's to let
  // go, false when it is the screen's to close.
  bool takeOverCamera(CameraService* service, std::optional<int> cameraId);

 private:
  QCoro::Task<void> stopRecording(bool discard = false);
  // The stop has ended: nothing is recording.
  void stopOver();
  // The stop kept nothing: the screen stays, ready to record again, and
  // says why.
  void stopFailed(const QString& sentence);
  // Stops at once after `sentence`, keeping what was recorded.
  void breakOff(int cameraId, const QString& sentence);
  QCoro::Task<void> countDown(std::uint64_t serial);
  void cancelCountdown();

  CaptureScreenHooks hooks_;
  VideoStart start_;
  KeepVideo keepInterrupted_;
  bool recording_ = false;
  bool stopping_ = false;
  QString piece_;  // where the running recording is written
  bool broken_ = false;  // writing it failed: the stop keeps what was written
  bool saving_ = false;
  std::optional<QDateTime> recordingSince_;
  QTimer clockTimer_;
  bool askingStop_ = false;
  QPointer<QWidget> stopDialog_;  // the stop dialog's content while it is open
  std::optional<int> countdown_;
  std::uint64_t countdownSerial_ = 0;
  bool autoStarted_ = false;
};

}  // namespace kelvo
