#include "ui/windows_camera_page.h"

#include "text/plain_label.h"
#include "services/camera_enums.h"
#include "services/camera_settings.h"
#include "services/camera_take_in.h"
#include "services/recording_folder.h"
#include "services/recording_clock.h"
#include "ui/countdown_overlay.h"
#include "ui/light_slider.h"
#include "ui/photo_review.h"
#include "ui/shutter.h"
#include "ui/stop_dialog.h"
#include "ui/white_bars.h"

#include "background.h"
#include "clock.h"
#include "debug_log.h"
#include "engine_binding.h"
#include "icon_button.h"
#include "dialogs/dialogs.h"
#include "selfie/selfie_frame.h"
#include "kit_style.h"
#include "navigator.h"
#include "messages/notification_bar.h"
#include "desktop/recording_now.h"
#include "still_shown.h"
#include "worker.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <exception>

namespace kelvo {
namespace {

constexpr const char* kArea = "windows camera";

QString errorText(const std::exception& error) { return QString::fromStdString(error.what()); }

QCoro::Task<void> forgetLogged(QString path) {
  auto removing = onWorker([path] { return QFile::remove(path) || !QFile::exists(path); });
  if (!co_await std::move(removing)) debugLog(kArea, QStringLiteral("Cannot delete ") + path);
}

// Deletes a file without waiting; a failure is logged.
void forget(const QString& path) { startLogged(forgetLogged(path), kArea); }

// Deletes a file and waits; throws when it stays.
QCoro::Task<void> forgetNow(QString path) {
  auto removing = onWorker([path] { return QFile::remove(path) || !QFile::exists(path); });
  if (!co_await std::move(removing)) throw std::runtime_error(("Cannot delete " + path).toStdString());
}

QCoro::Task<void> disposeLogged(CameraService* service, int id) {
  try {
    auto disposing = service->dispose(id);
    co_await std::move(disposing);
  } catch (const std::exception& error) {
    debugLog(kArea, error);
  }
}

// A recording still running when the screen went: stopped and handed
// over, then the camera is disposed. Until the roll holds it the video
// stays in its recording folder, for the next start's recovery should
// anything fail or the program end first.
QCoro::Task<void> keepInterrupted(CameraService* service, int id, QString piece, KeepVideo keep) {
  try {
    auto stopping = service->stopVideoRecording(id);
    const QString file = co_await std::move(stopping);
    if (keep) {
      auto keeping = keep(CapturedFile{file, kVideoMime});
      co_await std::move(keeping);
    } else {
      RecordingFolder::release(file);
    }
  } catch (const std::exception& error) {
    debugLog(kArea, error);
    RecordingFolder::release(piece);
  }
  auto disposing = disposeLogged(service, id);
  co_await std::move(disposing);
}

QLabel* glyph(const QString& name, int size, QWidget* parent) {
  auto* label = plainLabel(name, parent);
  QFont font(QStringLiteral("Material Icons"));
  font.setPixelSize(size);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: white"));
  return label;
}

const QString kPrivacyLink = QStringLiteral("ms-settings:privacy-webcam");

}  // namespace

WindowsCameraPage::WindowsCameraPage(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  video_ = config_.video;
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::WindowText, Qt::white);
  setPalette(black);

  screen_ = new QWidget;
  screen_->setAutoFillBackground(true);
  screen_->setPalette(black);
  auto* column = new QVBoxLayout(screen_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* top = new QWidget(screen_);
  auto* topRow = new QHBoxLayout(top);
  close_ = new IconButton(QStringLiteral("close"), QStringLiteral("Close the camera"), top);
  close_->setForeground(Qt::white);
  title_ = plainLabel(top);
  title_->setStyleSheet(QStringLiteral("color: white; font-weight: 600"));
  title_->setMinimumWidth(1);
  light_ = new IconButton(QStringLiteral("flash_off"), QString(), top);
  switch_ = new IconButton(QStringLiteral("cameraswitch"), QString(), top);
  switch_->setForeground(Qt::white);
  topRow->addWidget(close_);
  topRow->addWidget(title_, 1);
  topRow->addWidget(light_);
  topRow->addWidget(switch_);
  column->addWidget(top);

  area_ = new QWidget(screen_);
  area_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  area_->installEventFilter(this);
  column->addWidget(area_, 1);
  bars_ = new WhiteBars(area_);
  slider_ = new LightSlider(area_);
  pill_ = new QLabel(area_);
  pill_->setAlignment(Qt::AlignCenter);
  pill_->setStyleSheet(QStringLiteral("color: white; background: rgba(0,0,0,160); border-radius: 14px; padding: 4px 12px"));
  countdownOverlay_ = new CountdownOverlay(area_);
  countdownOverlay_->setOnCancel([this] { tapCountdown(); });
  progress_ = plainLabel(QStringLiteral("Opening the camera…"), area_);
  progress_->setAlignment(Qt::AlignCenter);
  progress_->setStyleSheet(QStringLiteral("color: white"));
  buildNotice();

  bottom_ = new QWidget(screen_);
  auto* bottomRow = new QHBoxLayout(bottom_);
  auto* modes = new QWidget(bottom_);
  auto* modeRow = new QHBoxLayout(modes);
  modeRow->setContentsMargins(0, 0, 0, 0);
  modeRow->setSpacing(0);
  photoMode_ = new QPushButton(QStringLiteral("Photo"), modes);
  videoMode_ = new QPushButton(QStringLiteral("Video"), modes);
  for (QPushButton* mode : {photoMode_, videoMode_}) {
    mode->setCheckable(true);
    setButtonKind(mode, ButtonKind::Outlined);
    modeRow->addWidget(mode);
  }
  shutter_ = new Shutter(bottom_);
  auto* balance = new QWidget(bottom_);
  bottomRow->addWidget(modes, 1, Qt::AlignLeft);
  bottomRow->addWidget(shutter_, 0, Qt::AlignCenter);
  bottomRow->addWidget(balance, 1);
  column->addWidget(bottom_);

  frame_ = new KelvoSelfieFrame(screen_, std::nullopt, this);
  reviewPanel_ = new PhotoReview(this);
  reviewPanel_->hide();

  connect(close_, &QAbstractButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) startLogged([](QPointer<Navigator> nav) -> QCoro::Task<void> {
        if (nav) co_await nav->maybePop();
      }(navigator), kArea);
  });
  connect(light_, &QAbstractButton::clicked, this, [this] { toggleLight(); });
  connect(switch_, &QAbstractButton::clicked, this, [this] { switchCamera(); });
  connect(photoMode_, &QAbstractButton::clicked, this, [this] { setMode(false); });
  connect(videoMode_, &QAbstractButton::clicked, this, [this] { setMode(true); });
  connect(shutter_, &QAbstractButton::clicked, this, [this] { tapShutter(); });
  slider_->setParams({.level = level_,
                      .onLevel = [this](double level) { changeLevel(level); },
                      .tone = tone_,
                      .onTone = [this](double tone) { changeTone(tone); }});

  clockTimer_.setInterval(500);
  connect(&clockTimer_, &QTimer::timeout, this, [this] { rebuild(); });
  lightSaveTimer_.setSingleShot(true);
  lightSaveTimer_.setInterval(400);
  connect(&lightSaveTimer_, &QTimer::timeout, this, [this] { saveLight(); });
  connect(&CameraSettings::instance(), &CameraSettings::changed, this, [this] { rebuild(); });

  rebuild();
  startLogged(loadLight(), kArea);
  startLogged(open(), kArea);
}

WindowsCameraPage::~WindowsCameraPage() {
  RecordingNow::set(this, false);
  clockTimer_.stop();
  if (lightSaveTimer_.isActive()) {
    lightSaveTimer_.stop();
    saveLight();
  }
  ++openSerial_;
  if (recording_ && !stopping_ && cameraId_ && platform_) {
    // The window went while recording: what was recorded is kept.
    startLogged(keepInterrupted(platform_, *cameraId_, piece_, config_.onKeepInterrupted), kArea);
    cameraId_.reset();
  } else if (stopping_) {
    cameraId_.reset();  // the stop under way disposes the camera when it ends
  } else {
    close();
  }
}

CameraService* WindowsCameraPage::platform() {
  if (!platform_) {
    platform_ = service<CameraService>();
    if (platform_) {
      connect(platform_, &CameraService::recordingFailed, this,
              [this](int cameraId, QString message) { recordingBroke(cameraId, message); });
    }
  }
  if (!platform_) throw std::runtime_error("The camera service is not available.");
  return platform_;
}

QCoro::Task<void> WindowsCameraPage::open(bool lookAgain) {
  const std::int64_t serial = ++openSerial_;
  auto shown = stillShown(this);
  close();
  openError_.reset();
  noCamera_ = false;
  previewSize_.reset();
  rebuild();
  const auto current = [&] { return shown && openSerial_ == serial; };
  std::exception_ptr failure;
  try {
    CameraService* service = platform();
    if (cameras_.isEmpty() || lookAgain) {
      auto listing = service->availableCameras();
      QList<CameraDescription> cameras = co_await std::move(listing);
      if (!current()) co_return;
      cameras_ = cameras;
    }
    if (cameras_.isEmpty()) {
      noCamera_ = true;
      rebuild();
      co_return;
    }
    const CameraDescription camera = cameras_.at(int(cameraIndex_ % cameras_.size()));
    const bool withSound = video_ && sound_;
    std::optional<Opened> opened;
    std::exception_ptr firstFailure;
    try {
      auto starting = startCamera(camera, withSound);
      opened = co_await std::move(starting);
    } catch (...) {
      firstFailure = std::current_exception();
    }
    if (!opened && withSound) {
      if (!current()) co_return;
      auto starting = startCamera(camera, false);
      opened = co_await std::move(starting);  // a failure here goes to the notice
      if (current()) {
        sound_ = false;
        say(QStringLiteral("No microphone could be opened: videos will have no sound."));
      }
    } else if (!opened) {
      std::rethrow_exception(firstFailure);
    }
    if (!current()) {
      auto disposing = disposeLogged(service, opened->id);
      co_await std::move(disposing);
      co_return;
    }
    cameraId_ = opened->id;
    previewSize_ = opened->preview;
    preview_ = service->createPreview(opened->id, area_);
    preview_->show();
    preview_->lower();
    layoutPicture();
    rebuild();
    maybeAutoStart();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !current()) co_return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    openError_ = errorText(error);
  } catch (...) {
    openError_ = QStringLiteral("Unknown error");
  }
  rebuild();
}

QCoro::Task<WindowsCameraPage::Opened> WindowsCameraPage::startCamera(CameraDescription camera, bool sound) {
  CameraService* service = platform();
  const std::chrono::milliseconds wait = config_.initialisedWait;
  auto creating = service->createCamera(camera, ResolutionPreset::veryHigh, sound);
  const int id = co_await std::move(creating);
  std::exception_ptr failure;
  std::optional<QSizeF> size;
  {
    QObject listener;
    QObject::connect(service, &CameraService::cameraInitialized, &listener,
                     [id, &size](int camera, double width, double height) {
                       if (camera == id && !size) size = QSizeF(width, height);
                     });
    try {
      auto initialising = service->initializeCamera(id);
      co_await std::move(initialising);
      const auto deadline = std::chrono::steady_clock::now() + wait;
      while (!size) {
        if (std::chrono::steady_clock::now() >= deadline) {
          throw CameraException(CameraError::timedOut, QStringLiteral("The camera did not start in time."));
        }
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await std::move(pause);
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    auto disposing = disposeLogged(service, id);
    co_await std::move(disposing);
    std::rethrow_exception(failure);
  }
  co_return Opened{id, *size};
}

void WindowsCameraPage::close() {
  const std::optional<int> id = cameraId_;
  cameraId_.reset();
  delete preview_.data();
  if (id && platform_) startLogged(disposeLogged(platform_, *id), kArea);
}

void WindowsCameraPage::switchCamera() {
  if (recording_ || cameras_.size() < 2) return;
  cameraIndex_ = (cameraIndex_ + 1) % cameras_.size();
  startLogged(open(), kArea);
}

void WindowsCameraPage::setMode(bool video) {
  if (video == video_ || recording_) {
    rebuild();
    return;
  }
  video_ = video;
  if (video) sound_ = true;
  startLogged(open(), kArea);
}

void WindowsCameraPage::tapShutter() {
  if (!cameraId_ || takingPhoto_ || stopping_) return;
  if (!video_) startLogged(takePhoto(), kArea);
  else if (recording_) startLogged(askStop(), kArea);
  else startLogged(startRecording(), kArea);
}

QCoro::Task<void> WindowsCameraPage::takePhoto() {
  if (!cameraId_ || takingPhoto_ || review_) co_return;
  auto shown = stillShown(this);
  takingPhoto_ = true;
  rebuild();
  try {
    auto taking = platform()->takePicture(*cameraId_);
    const QString file = co_await std::move(taking);
    auto moving = takeIn(file, QStringLiteral("jpg"));
    const QString moved = co_await std::move(moving);
    if (!shown) co_return;  // the file stays in the capture folder
    const CapturedFile photo{moved, kPhotoMime};
    if (!config_.onSavePhoto) {
      popWith(photo);
      co_return;
    }
    auto arriving = arrived(photo);
    co_await std::move(arriving);
  } catch (const std::exception& error) {
    if (shown) say(QStringLiteral("Could not take the photo: ") + errorText(error));
    else debugLog(kArea, error);
  }
  if (shown) {
    takingPhoto_ = false;
    rebuild();
  }
}

QCoro::Task<void> WindowsCameraPage::arrived(CapturedFile photo) {
  review_ = photo;
  dontAsk_ = false;
  rebuild();
  AfterPhoto choice = CameraSettings::instance().afterPhoto();
  auto acting = act(choice);
  co_await std::move(acting);
}

QCoro::Task<void> WindowsCameraPage::act(AfterPhoto member) {
  switch (member) {
    case AfterPhoto::saveAnother: {
      auto saving = saveReview(false);
      co_await std::move(saving);
      break;
    }
    case AfterPhoto::saveBack: {
      auto saving = saveReview(true);
      co_await std::move(saving);
      break;
    }
    case AfterPhoto::edit: {
      auto editing = editReview();
      co_await std::move(editing);
      break;
    }
    case AfterPhoto::discardAnother: {
      auto discarding = discardReview(false);
      co_await std::move(discarding);
      break;
    }
    case AfterPhoto::discardBack: {
      auto discarding = discardReview(true);
      co_await std::move(discarding);
      break;
    }
    case AfterPhoto::ask:
      break;
  }
}

QCoro::Task<void> WindowsCameraPage::chose(AfterPhoto member) {
  if (dontAsk_) CameraSettings::instance().setAfterPhoto(member);
  auto acting = act(member);
  co_await std::move(acting);
}

QCoro::Task<void> WindowsCameraPage::saveReview(bool back) {
  if (!review_ || savingReview_) co_return;
  auto shown = stillShown(this);
  const CapturedFile photo = *review_;
  savingReview_ = true;
  rebuild();
  bool saved = true;
  try {
    if (config_.onSavePhoto) {
      auto saving = config_.onSavePhoto(photo);
      co_await std::move(saving);
    }
  } catch (const std::exception& error) {
    saved = false;
    if (shown) say(QStringLiteral("Could not save it: ") + errorText(error));
  }
  if (!shown) co_return;
  savingReview_ = false;
  if (!saved) {
    // The photo stays under review, so the user can try again or discard it.
    rebuild();
    co_return;
  }
  if (back) {
    popWith(std::nullopt);
    co_return;
  }
  review_.reset();
  rebuild();
}

QCoro::Task<bool> WindowsCameraPage::confirmDiscard() {
  if (!CameraSettings::instance().confirmDiscard()) co_return true;
  auto asking = kelvoConfirm(this, QStringLiteral("Discard this photo?"), QStringLiteral("The photo will not be kept."),
                             {.cancelLabel = QStringLiteral("Keep"),
                              .confirmLabel = QStringLiteral("Discard"),
                              .destructive = true,
                              .icon = QStringLiteral("delete")});
  const bool yes = co_await std::move(asking);
  co_return yes;
}

QCoro::Task<void> WindowsCameraPage::discardReview(bool back) {
  if (!review_ || savingReview_) co_return;
  auto shown = stillShown(this);
  auto asking = confirmDiscard();
  const bool yes = co_await std::move(asking);
  if (!yes || !shown || !review_) co_return;
  const QString path = review_->path;
  if (back) {
    popWith(std::nullopt);
  } else {
    review_.reset();
    rebuild();
  }
  forget(path);
}

QCoro::Task<void> WindowsCameraPage::editReview() {
  if (!review_ || !config_.onEditPhoto || savingReview_) co_return;
  auto shown = stillShown(this);
  const CapturedFile photo = *review_;
  auto editing = config_.onEditPhoto(this, photo);
  const std::optional<CapturedFile> edited = co_await std::move(editing);
  if (!edited || !shown || !review_) co_return;
  review_ = *edited;
  rebuild();
}

QCoro::Task<void> WindowsCameraPage::startRecording() {
  cancelCountdown();
  if (!cameraId_ || recording_) co_return;
  auto shown = stillShown(this);
  const int id = *cameraId_;
  std::optional<QString> piece;
  try {
    // The recording is written where the next start recovers it should
    // the program end before it is stopped.
    const QDateTime since = QDateTime::currentDateTime();
    auto making = RecordingFolder::make(since);
    piece = co_await std::move(making);
    if (!shown || cameraId_ != id || recording_) {
      auto removing = RecordingFolder::remove(*piece);
      co_await std::move(removing);
      co_return;
    }
    auto starting = platform()->startVideoRecording(id, *piece);
    co_await std::move(starting);
    if (!shown) co_return;  // the screen's end keeps what the camera records
    RecordingNow::set(this, true);
    recording_ = true;
    piece_ = *piece;
    recordingSince_ = since;
    clockTimer_.start();
    rebuild();
  } catch (const std::exception& error) {
    if (piece) startLogged(RecordingFolder::remove(*piece), kArea);
    if (shown) say(QStringLiteral("Recording could not start: ") + errorText(error));
  }
}

QString WindowsCameraPage::clock() const {
  if (!recordingSince_) return recordingClock(std::nullopt);
  return recordingClock(recordingSince_->msecsTo(QDateTime::currentDateTime()));
}

QCoro::Task<void> WindowsCameraPage::askStop() {
  if (askingStop_) co_return;
  auto shown = stillShown(this);
  askingStop_ = true;
  auto asking = askStopRecording(this);
  const StopChoice choice = co_await std::move(asking);
  if (!shown) co_return;
  askingStop_ = false;
  if (!recording_) co_return;
  if (choice == StopChoice::save) {
    auto stopping = stopRecording(false);
    co_await std::move(stopping);
  } else if (choice == StopChoice::discard) {
    auto stopping = stopRecording(true);
    co_await std::move(stopping);
  }
}

QCoro::Task<void> WindowsCameraPage::stopRecording(bool discard) {
  if (!cameraId_ || !recording_ || stopping_) co_return;
  auto shown = stillShown(this);
  CameraService* service = platform();
  const int id = *cameraId_;
  const QString piece = piece_;
  const KeepVideo keepInterrupted = config_.onKeepInterrupted;
  clockTimer_.stop();
  stopping_ = true;
  RecordingNow::set(this, false);
  rebuild();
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
        startLogged(disposeLogged(service, id), kArea);
        co_return;
      }
      // The stop is over: the screen's end lets the camera go.
      recording_ = false;
      stopping_ = false;
      popWith(std::nullopt);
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
        debugLog(kArea, error);
        startLogged(disposeLogged(service, id), kArea);
        co_return;
      }
      recording_ = false;
      stopping_ = false;
      broken_ = false;
      recordingSince_.reset();
      say(QStringLiteral("The recording could not be kept: ") + errorText(error));
      rebuild();
      co_return;
    }
    debugLog(kArea, error);
    kept = piece;
  }
  // The video is answered where it was recorded: its folder goes once the
  // roll holds its copy.
  const CapturedFile video{*kept, kVideoMime};
  if (!shown) {
    // The screen went during the stop: the video is still kept.
    if (keepInterrupted) {
      auto keeping = keepInterrupted(video);
      co_await std::move(keeping);
    } else {
      RecordingFolder::release(video.path);
    }
    startLogged(disposeLogged(service, id), kArea);
    co_return;
  }
  recording_ = false;
  stopping_ = false;
  broken_ = false;
  if (!popWith(video)) RecordingFolder::release(video.path);
}

void WindowsCameraPage::recordingBroke(int cameraId, const QString& message) {
  if (!recording_ || stopping_ || cameraId_ != cameraId) return;
  broken_ = true;
  say(QStringLiteral("The recording stopped: ") + message + QStringLiteral(". What was recorded until then is kept."));
  startLogged(stopRecording(false), kArea);
}

bool WindowsCameraPage::popWith(std::optional<CapturedFile> answer) {
  Navigator* navigator = Navigator::of(this);
  Route* route = Route::of(this);
  if (!navigator || !route || !route->isActive()) return false;
  std::any result;
  if (answer) result = *answer;
  if (navigator->current() == route) navigator->pop(std::move(result));
  else navigator->removeRoute(route);
  return true;
}

QCoro::Task<bool> WindowsCameraPage::mayClose() {
  if (recording_) {
    startLogged(askStop(), kArea);
    co_return false;
  }
  co_return !review_.has_value();
}

void WindowsCameraPage::say(const QString& text) { NotificationBar::show(this, text); }

// The light.

QCoro::Task<void> WindowsCameraPage::loadLight() {
  auto shown = stillShown(this);
  auto loading = SelfieLight::load();
  const LightSetting stored = co_await std::move(loading);
  if (!shown) co_return;
  tone_ = stored.tone;
  lastLevel_ = stored.lastLevel;
  if (level_ == 0) level_ = stored.level;
  rebuild();
}

void WindowsCameraPage::toggleLight() {
  if (level_ > 0) {
    lastLevel_ = level_;
    level_ = 0;
  } else {
    level_ = lastLevel_;
  }
  rememberLight();
}

void WindowsCameraPage::changeLevel(double level) {
  level_ = level;
  if (level > 0) lastLevel_ = level;
  rememberLight();
}

void WindowsCameraPage::changeTone(double tone) {
  tone_ = tone;
  rememberLight();
}

void WindowsCameraPage::rememberLight() {
  lightSaveTimer_.start();
  rebuild();
}

void WindowsCameraPage::saveLight() {
  lightSaveTimer_.stop();
  startLogged(SelfieLight::save({level_, lastLevel_, tone_}), "selfie light");
}

// The start of recording.

void WindowsCameraPage::maybeAutoStart() {
  if (autoStarted_ || !video_ || config_.start == VideoStart::onTap) return;
  autoStarted_ = true;
  if (config_.start == VideoStart::now) {
    startLogged(startRecording(), kArea);
    return;
  }
  countdown_ = 3;
  startLogged(countDown(++countdownSerial_), kArea);
  rebuild();
}

// One step a second on the clock until the count is over; a stop (or a new
// count) in the meantime ends this one.
QCoro::Task<void> WindowsCameraPage::countDown(std::uint64_t serial) {
  auto shown = stillShown(this);
  for (;;) {
    auto waiting = Clock::pause(std::chrono::seconds(1));
    co_await std::move(waiting);
    if (!shown || countdownSerial_ != serial) co_return;
    const std::optional<int> next = countdownAfterTick(countdown_);
    if (!next) break;
    countdown_ = next;
    rebuild();
  }
  countdown_.reset();
  rebuild();
  startLogged(startRecording(), kArea);
}

void WindowsCameraPage::cancelCountdown() {
  ++countdownSerial_;
  if (countdown_) {
    countdown_.reset();
    rebuild();
  }
}

void WindowsCameraPage::tapCountdown() {
  cancelCountdown();
  say(QStringLiteral("Countdown stopped: press record when ready."));
}

// The view.

QString WindowsCameraPage::title() const {
  if (cameras_.size() > 1) return cameras_.at(int(cameraIndex_ % cameras_.size())).name;
  return QStringLiteral("Camera");
}

void WindowsCameraPage::buildNotice() {
  notice_ = new QWidget(area_);
  notice_->setMaximumWidth(480);
  auto* column = new QVBoxLayout(notice_);
  noticeIcon_ = glyph(QString(), 48, notice_);
  noticeTitle_ = plainLabel(notice_);
  noticeTitle_->setAlignment(Qt::AlignCenter);
  noticeTitle_->setWordWrap(true);
  noticeTitle_->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 600"));
  noticeText_ = plainLabel(notice_);
  noticeText_->setAlignment(Qt::AlignCenter);
  noticeText_->setWordWrap(true);
  noticeText_->setStyleSheet(QStringLiteral("color: white"));
  column->addWidget(noticeIcon_);
  column->addWidget(noticeTitle_);
  column->addWidget(noticeText_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
#ifdef Q_OS_WIN
  privacy_ = new QPushButton(QStringLiteral("Camera privacy settings"), notice_);
  setButtonKind(privacy_, ButtonKind::Outlined);
  buttons->addWidget(privacy_);
  connect(privacy_, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(kPrivacyLink)); });
#endif
  tryAgain_ = new QPushButton(QStringLiteral("Try again"), notice_);
  setButtonKind(tryAgain_, ButtonKind::Filled);
  buttons->addWidget(tryAgain_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  connect(tryAgain_, &QPushButton::clicked, this, [this] { startLogged(open(noCamera_), kArea); });
}

QSizeF WindowsCameraPage::fittedPreview() const {
  if (!previewSize_ || previewSize_->isEmpty()) return {};
  QSizeF size = *previewSize_;
  size.scale(QSizeF(area_->size()), Qt::KeepAspectRatio);
  return size;
}

void WindowsCameraPage::layoutPicture() {
  const QRect whole = area_->rect();
  if (preview_) preview_->setGeometry(whole);
  bars_->setGeometry(whole);
  countdownOverlay_->setGeometry(whole);
  progress_->setGeometry(whole);
  const QSize noticeSize = notice_->sizeHint().boundedTo(QSize(std::min(480, whole.width()), whole.height()));
  notice_->setGeometry(QRect(QPoint(whole.center().x() - noticeSize.width() / 2, whole.center().y() - noticeSize.height() / 2),
                             noticeSize));
  const QSize sliderSize(std::min(420, whole.width() - 16), slider_->sizeHint().height());
  slider_->setGeometry(QRect(QPoint(whole.center().x() - sliderSize.width() / 2, whole.bottom() - sliderSize.height() - 8),
                             sliderSize));
  const QSize pillSize = pill_->sizeHint();
  pill_->setGeometry(QRect(QPoint(whole.center().x() - pillSize.width() / 2, 8), pillSize));
  bars_->setInputs(fittedPreview(), level_, SelfieLight::colour(tone_));
}

void WindowsCameraPage::rebuild() {
  const bool open = cameraId_.has_value();
  const bool opening = !open && !openError_ && !noCamera_;
  const bool lit = level_ > 0;
  const bool showPreview = open && previewSize_.has_value();

  title_->setText(title());
  light_->setVisible(open);
  light_->setGlyph(lit ? QStringLiteral("flash_on") : QStringLiteral("flash_off"));
  light_->setForeground(lit ? QColor(0xFFFFC107) : QColor(Qt::white));
  light_->setToolTip(lit ? QStringLiteral("Turn the light off") : QStringLiteral("Light: the screen white around the picture"));
  switch_->setVisible(cameras_.size() > 1);
  if (cameras_.size() > 1) {
    switch_->setToolTip(QStringLiteral("Switch to ") + cameras_.at(int((cameraIndex_ + 1) % cameras_.size())).name);
  }
  switch_->setEnabled(!recording_ && !opening);

  notice_->setVisible(noCamera_ || openError_.has_value());
  if (noCamera_) {
    noticeIcon_->setText(QStringLiteral("videocam_off"));
    noticeTitle_->setText(QStringLiteral("No camera found"));
    noticeText_->setText(
        QStringLiteral("Plug in a webcam, or turn on the one built into this computer, then try again."));
  } else if (openError_) {
    noticeIcon_->setText(QStringLiteral("no_photography"));
    noticeTitle_->setText(QStringLiteral("The camera could not be opened"));
#ifdef Q_OS_WIN
    const QString advice = QStringLiteral(
        "Another app may be using it, or Windows may not let apps use the camera: see Privacy & security > Camera "
        "in Windows Settings.");
#else
    const QString advice = QStringLiteral("Another app may be using it, or this computer may not let apps use the camera.");
#endif
    noticeText_->setText(*openError_ + QStringLiteral("\n\n") + advice);
  }
  progress_->setVisible(!noCamera_ && !openError_ && !showPreview);
  if (preview_) preview_->setVisible(showPreview);
  bars_->setVisible(showPreview && lit);
  slider_->setVisible(showPreview);
  slider_->setParams({.level = level_,
                      .onLevel = [this](double level) { changeLevel(level); },
                      .tone = tone_,
                      .onTone = [this](double tone) { changeTone(tone); }});
  pill_->setVisible(showPreview && recording_);
  pill_->setText(QStringLiteral("<span style=\"color:#FF3B30\">●</span> ") + clock());
  countdownOverlay_->setVisible(showPreview && countdown_.has_value());
  if (countdown_) countdownOverlay_->setSeconds(*countdown_);

  bottom_->setVisible(!noCamera_);
  photoMode_->setChecked(!video_);
  videoMode_->setChecked(video_);
  photoMode_->setEnabled(!recording_);
  videoMode_->setEnabled(!recording_);
  shutter_->setMode(video_, recording_);
  shutter_->setEnabled(open && !takingPhoto_ && !stopping_);

  const bool showElectricEye = CameraSettings::instance().showElectricEye();
  frame_->setOn(open && !lit && showElectricEye);

  reviewPanel_->setVisible(review_.has_value());
  if (review_) {
    reviewPanel_->setParams({.photo = *review_,
                             .busy = savingReview_,
                             .canEdit = static_cast<bool>(config_.onEditPhoto),
                             .dontAsk = dontAsk_,
                             .onDontAsk = [this](bool on) { dontAsk_ = on; rebuild(); },
                             .onSaveAnother = [this] { startLogged(chose(AfterPhoto::saveAnother), kArea); },
                             .onSaveBack = [this] { startLogged(chose(AfterPhoto::saveBack), kArea); },
                             .onEdit = [this] { startLogged(chose(AfterPhoto::edit), kArea); },
                             .onDiscardAnother = [this] { startLogged(chose(AfterPhoto::discardAnother), kArea); },
                             .onDiscardBack = [this] { startLogged(chose(AfterPhoto::discardBack), kArea); }});
    reviewPanel_->raise();
  }
  layoutPicture();
}

void WindowsCameraPage::resizeEvent(QResizeEvent*) {
  frame_->setGeometry(rect());
  reviewPanel_->setGeometry(rect());
}

bool WindowsCameraPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) layoutPicture();
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvo
