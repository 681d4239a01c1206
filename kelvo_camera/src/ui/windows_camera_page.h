// The capture screen: opens one of the PC's cameras through the camera
// service, shows its live preview, takes photos (each reviewed and then
// saved, edited or discarded by the after-photo choice) and records
// videos, lit by the selfie light. Each saved photo goes to onSavePhoto;
// a kept video is the answer of the screen's route.
#pragma once

#include "services/captured_file.h"
#include "services/selfie_light_control.h"
#include "services/video_start.h"
#include "ui/capture_recording.h"
#include "ui/capture_screen_hooks.h"
#include "ui/photo_taking.h"

#include "kelvo/camera/camera_service.h"
#include "route.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;

namespace kelvo {

class CountdownOverlay;
class IconButton;
class KelvoSelfieFrame;
class LightSlider;
class PhotoReview;
class Shutter;
class WhiteBars;

class WindowsCameraPage final : public QWidget, public ClosingGuard {
  Q_OBJECT
 public:
  struct Config {
    VideoStart start = VideoStart::onTap;
    bool video = false;
    SavePhoto onSavePhoto;
    EditPhoto onEditPhoto;
    // Takes a recording that was still running when the screen went (its
    // window closed), once it is stopped; it removes the recording's
    // folder once the roll holds the video (RecordingFolder). Without it
    // the video stays in its folder for the next start's recovery.
    KeepVideo onKeepInterrupted;
    // How long an open waits for the camera's first picture.
    std::chrono::milliseconds initialisedWait = std::chrono::seconds(15);
  };

  explicit WindowsCameraPage(Config config, QWidget* parent = nullptr);
  ~WindowsCameraPage() override;

  QCoro::Task<bool> mayClose() override;

  // What tests and the screen's own controls look at.
  bool cameraOpen() const { return cameraId_.has_value(); }
  bool noCamera() const { return noCamera_; }
  std::optional<QString> openError() const { return openError_; }
  bool recording() const { return recorder_.recording(); }
  bool saving() const { return recorder_.saving(); }
  QLabel* recordingPill() const { return pill_; }
  bool videoMode() const { return video_; }
  bool sound() const { return sound_; }
  std::optional<CapturedFile> review() const { return photos_.review(); }
  bool takingPhoto() const { return photos_.takingPhoto(); }
  std::optional<int> countdown() const { return recorder_.countdown(); }
  double level() const { return selfieLight_.level(); }
  double lastLevel() const { return selfieLight_.lastLevel(); }
  double tone() const { return selfieLight_.tone(); }
  QString clock() const { return recorder_.clock(); }
  QString title() const;
  int cameraIndex() const { return int(cameraIndex_); }

  Shutter* shutter() const { return shutter_; }
  PhotoReview* reviewPanel() const { return reviewPanel_; }
  IconButton* closeButton() const { return close_; }
  IconButton* lightButton() const { return light_; }
  IconButton* switchButton() const { return switch_; }
  QPushButton* photoModeButton() const { return photoMode_; }
  QPushButton* videoModeButton() const { return videoMode_; }
  QWidget* bottomBar() const { return bottom_; }
  QWidget* notice() const { return notice_; }
  QLabel* noticeTitle() const { return noticeTitle_; }
  QPushButton* tryAgainButton() const { return tryAgain_; }
  LightSlider* lightSlider() const { return slider_; }
  WhiteBars* whiteBars() const { return bars_; }
  CountdownOverlay* countdownOverlay() const { return countdownOverlay_; }
  KelvoSelfieFrame* selfieFrame() const { return frame_; }

  // The controls' actions, also for tests.
  void switchCamera();
  void setMode(bool video);
  void toggleLight();
  void changeLevel(double level);
  void changeTone(double tone);
  void tapShutter();
  void tapCountdown();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Opened {
    int id = 0;
    QSizeF preview;
  };

  CameraService* platform();
  QCoro::Task<void> open(bool lookAgain = false);
  QCoro::Task<Opened> startCamera(CameraDescription camera, bool sound);
  void close();
  // The open camera stopped delivering: a recording stops and keeps what
  // it has; otherwise the screen shows it as a failure to open.
  void cameraStopped(int cameraId, const QString& message);
  // What the photo taking and the recording borrow of the screen.
  CaptureScreenHooks hooks();
  // Leaves the screen answering `answer`; false when the route was gone.
  bool popWith(std::optional<CapturedFile> answer);
  void say(const QString& text);
  void rebuild();
  void layoutPicture();
  void buildNotice();
  QSizeF fittedPreview() const;

  Config config_;
  CameraService* platform_ = nullptr;
  QList<CameraDescription> cameras_;
  std::int64_t cameraIndex_ = 0;
  std::optional<int> cameraId_;
  std::optional<QSizeF> previewSize_;
  std::int64_t openSerial_ = 0;
  std::optional<QString> openError_;
  bool noCamera_ = false;
  bool video_ = false;
  bool sound_ = true;
  SelfieLightControl selfieLight_;
  PhotoTaking photos_;
  CaptureRecording recorder_;

  KelvoSelfieFrame* frame_ = nullptr;
  QWidget* screen_ = nullptr;
  IconButton* close_ = nullptr;
  QLabel* title_ = nullptr;
  IconButton* light_ = nullptr;
  IconButton* switch_ = nullptr;
  QWidget* area_ = nullptr;
  QPointer<QWidget> preview_;
  WhiteBars* bars_ = nullptr;
  LightSlider* slider_ = nullptr;
  QLabel* pill_ = nullptr;
  CountdownOverlay* countdownOverlay_ = nullptr;
  QLabel* progress_ = nullptr;
  QWidget* notice_ = nullptr;
  QLabel* noticeIcon_ = nullptr;
  QLabel* noticeTitle_ = nullptr;
  QLabel* noticeText_ = nullptr;
  QPushButton* privacy_ = nullptr;
  QPushButton* tryAgain_ = nullptr;
  QWidget* bottom_ = nullptr;
  QPushButton* photoMode_ = nullptr;
  QPushButton* videoMode_ = nullptr;
  Shutter* shutter_ = nullptr;
  PhotoReview* reviewPanel_ = nullptr;
};

}  // namespace kelvo
