// The capture screen: opens one of the PC's cameras through the camera
// service, shows its live preview, takes photos (each reviewed and then
// saved, edited or discarded by the after-photo choice) and records
// videos, lit by the selfie light. Each saved photo goes to onSavePhoto;
// a kept video is the answer of the screen's route.
#pragma once

#include "services/captured_file.h"
#include "services/selfie_light.h"
#include "services/video_start.h"

#include "kelvo/camera/camera_service.h"
#include "route.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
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
enum class AfterPhoto;

using SavePhoto = std::function<QCoro::Task<void>(CapturedFile photo)>;
using EditPhoto = std::function<QCoro::Task<std::optional<CapturedFile>>(const QWidget* context, CapturedFile photo)>;
using KeepVideo = std::function<QCoro::Task<void>(CapturedFile video)>;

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
  bool recording() const { return recording_; }
  bool videoMode() const { return video_; }
  bool sound() const { return sound_; }
  std::optional<CapturedFile> review() const { return review_; }
  bool takingPhoto() const { return takingPhoto_; }
  std::optional<int> countdown() const { return countdown_; }
  double level() const { return level_; }
  double lastLevel() const { return lastLevel_; }
  double tone() const { return tone_; }
  QString clock() const;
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
  QCoro::Task<void> takePhoto();
  QCoro::Task<void> arrived(CapturedFile photo);
  QCoro::Task<void> chose(AfterPhoto member);
  QCoro::Task<void> act(AfterPhoto member);
  QCoro::Task<void> saveReview(bool back);
  QCoro::Task<void> discardReview(bool back);
  QCoro::Task<void> editReview();
  QCoro::Task<bool> confirmDiscard();
  QCoro::Task<void> startRecording();
  QCoro::Task<void> askStop();
  QCoro::Task<void> stopRecording(bool discard = false);
  // Writing the recording failed: it stops at once, keeping what was written.
  void recordingBroke(int cameraId, const QString& message);
  QCoro::Task<void> loadLight();
  void rememberLight();
  void saveLight();
  void maybeAutoStart();
  QCoro::Task<void> countDown(std::uint64_t serial);
  void cancelCountdown();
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
  bool recording_ = false;
  bool stopping_ = false;
  QString piece_;  // where the running recording is written
  bool broken_ = false;  // writing it failed: the stop keeps what was written
  std::optional<QDateTime> recordingSince_;
  QTimer clockTimer_;
  bool takingPhoto_ = false;
  std::optional<CapturedFile> review_;
  bool savingReview_ = false;
  bool dontAsk_ = false;
  double level_ = 0;
  double lastLevel_ = 0.5;
  double tone_ = 0;
  QTimer lightSaveTimer_;
  bool askingStop_ = false;
  std::optional<int> countdown_;
  std::uint64_t countdownSerial_ = 0;
  bool autoStarted_ = false;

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
