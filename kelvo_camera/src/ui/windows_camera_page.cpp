/*
 * Runs a camera capture page as one widget whose looks are all derived from its state. User
 * actions change that state and then either reopen the camera through open() or go straight to
 * rebuild(), which sets every control again and ends in layoutPicture(). Opening is a coroutine,
 * so each run takes a number from openSerial_ and drops its result once a newer run, a stopped
 * camera or the destructor has moved the number on. Photo taking and recording live in photos_ and
 * recorder_, which reach back into the page through the callbacks of hooks(). cameraId_ is the
 * shared mark of an open camera: it is set only when an open has succeeded, and cleared before the
 * camera is disposed of.
 */
#include "ui/windows_camera_page.h"

#include "services/camera_settings.h"
#include "services/selfie_light.h"
#include "text/plain_label.h"
#include "ui/countdown_overlay.h"
#include "ui/light_slider.h"
#include "ui/photo_review.h"
#include "ui/shutter.h"
#include "ui/white_bars.h"

#include "background.h"
#include "desktop/recording_now.h"
#include "engine_binding.h"
#include "icon_button.h"
#include "kit_style.h"
#include "messages/notification_bar.h"
#include "navigator.h"
#include "selfie/selfie_frame.h"
#include "still_shown.h"
#include "messages/failure_text.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <exception>

namespace kelvo {
namespace {

// The icon is text: the Material Icons font draws a ligature such as "videocam_off" as one
// picture. An empty name is fine for a label that rebuild() fills later.
QLabel* glyph(const QString& name, int size, QWidget* parent) {
  auto* label = plainLabel(name, parent);
  QFont font(QStringLiteral("Material Icons"));
  font.setPixelSize(size);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: white"));
  return label;
}

// A Windows settings URI, which opens the page of camera permissions; only the Windows build has a
// button for it.
const QString kPrivacyLink = QStringLiteral("ms-settings:privacy-webcam");

}  // namespace

// config_ is declared before photos_ and recorder_, so it is already filled when their
// initialisers read it. The callbacks given here use widgets that do not exist yet, so nothing may
// call them before the body has built the screen.
WindowsCameraPage::WindowsCameraPage(Config config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      selfieLight_([this] { rebuild(); }),
      photos_(hooks(), config_.onSavePhoto, config_.onEditPhoto),
      recorder_(hooks(), config_.start, config_.onKeepInterrupted) {
  video_ = config_.video;
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::WindowText, Qt::white);
  setPalette(black);

  // Made without a parent because it is handed to the KelvoSelfieFrame below; the page itself
  // sizes only that frame.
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
  // An explicit minimum overrides the label's own, which is as wide as its text, so a long camera
  // name cannot force the window wider.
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
  // The children of area_ overlap and so sit in no layout. The filter tells the page when the
  // column resizes area_, and layoutPicture() then places them by hand.
  area_->installEventFilter(this);
  column->addWidget(area_, 1);
  // Siblings stack in the order they are made, so from here on each child of area_ lies above the
  // one before: the bars lowest, the notice on top.
  bars_ = new WhiteBars(area_);
  slider_ = new LightSlider(area_);
  // A bare QLabel, whose default format recognises the coloured span that rebuild() puts in its
  // text.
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
    // White on the black screen, and faded white while recording.
    setButtonForeground(mode, Qt::white);
    modeRow->addWidget(mode);
  }
  shutter_ = new Shutter(bottom_);
  // An empty widget with the same stretch as the mode buttons, which keeps the shutter in the
  // middle of the row.
  auto* balance = new QWidget(bottom_);
  bottomRow->addWidget(modes, 1, Qt::AlignLeft);
  bottomRow->addWidget(shutter_, 0, Qt::AlignCenter);
  bottomRow->addWidget(balance, 1);
  column->addWidget(bottom_);

  frame_ = new KelvoSelfieFrame(screen_, std::nullopt, this);
  reviewPanel_ = new PhotoReview(this);
  reviewPanel_->hide();

  connect(close_, &QAbstractButton::clicked, this, [this] {
    // The navigator is passed as an argument, not captured: a coroutine copies its parameters into
    // its own frame, while captures would die with the temporary lambda. The QPointer covers a
    // navigator that goes first.
    if (Navigator* navigator = Navigator::of(this)) startLogged([](QPointer<Navigator> nav) -> QCoro::Task<void> {
        if (nav) co_await nav->maybePop();
      }(navigator), kCaptureArea);
  });
  connect(light_, &QAbstractButton::clicked, this, [this] { toggleLight(); });
  connect(switch_, &QAbstractButton::clicked, this, [this] { switchCamera(); });
  connect(photoMode_, &QAbstractButton::clicked, this, [this] { setMode(false); });
  connect(videoMode_, &QAbstractButton::clicked, this, [this] { setMode(true); });
  connect(shutter_, &QAbstractButton::clicked, this, [this] { tapShutter(); });
  slider_->setParams({.level = level(),
                      .onLevel = [this](double level) { changeLevel(level); },
                      .tone = tone(),
                      .onTone = [this](double tone) { changeTone(tone); }});

  connect(&CameraSettings::instance(), &CameraSettings::changed, this, [this] { rebuild(); });

  // These come last because rebuild() touches nearly every widget made above, and a QCoro task
  // runs at once up to its first wait, so open() calls rebuild() before it returns here.
  rebuild();
  startLogged(selfieLight_.load(), kCaptureArea);
  startLogged(open(), kCaptureArea);
}

// Ends what outlives a widget badly: the clock, a light setting still waiting to be saved, and an
// open under way, which finds its number stale and disposes of the camera it gets. When the
// recorder takes the camera over, the id is dropped so that close() does not dispose of it as
// well.
WindowsCameraPage::~WindowsCameraPage() {
  RecordingNow::set(this, false);
  recorder_.stopClock();
  selfieLight_.saveWaiting();
  ++openSerial_;
  if (recorder_.takeOverCamera(platform_, cameraId_)) cameraId_.reset();
  else close();
}

// The callbacks read the page when they are called, not when they are made, so the constructor can
// hand them out before the camera or the service is there.
CaptureScreenHooks WindowsCameraPage::hooks() {
  return {.screen = this,
          .cameraId = [this] { return cameraId_; },
          .platform = [this] { return platform(); },
          .popWith = [this](std::optional<CapturedFile> answer) { return popWith(std::move(answer)); },
          .say = [this](const QString& text) { say(text); },
          .rebuild = [this] { rebuild(); }};
}

// Looks the service up at the first need and connects its signals just that once. It throws when
// there is no service; open() calls it inside its try block, so there the error ends up in the
// notice.
CameraService* WindowsCameraPage::platform() {
  if (!platform_) {
    platform_ = service<CameraService>();
    if (platform_) {
      connect(platform_, &CameraService::recordingFailed, this,
              [this](int cameraId, QString message) { recorder_.recordingBroke(cameraId, message); });
      connect(platform_, &CameraService::cameraError, this,
              [this](int cameraId, QString message) { cameraStopped(cameraId, message); });
    }
  }
  if (!platform_) throw std::runtime_error("The camera service is not available.");
  return platform_;
}

// Closes the present camera, lists the cameras if none are known or lookAgain is set, starts the
// chosen one and publishes it in cameraId_, previewSize_ and preview_. After each wait it must ask
// current() before it touches the page.
QCoro::Task<void> WindowsCameraPage::open(bool lookAgain) {
  const std::int64_t serial = ++openSerial_;
  auto shown = stillShown(this);
  close();
  openError_.reset();
  noCamera_ = false;
  previewSize_.reset();
  rebuild();
  // The order matters: when shown is false, openSerial_ is not read, since the page that holds it
  // may be gone.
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
    // The remainder keeps the index inside a list that has become shorter: index 2 with two
    // cameras gives camera 0.
    const CameraDescription camera = cameras_.at(int(cameraIndex_ % cameras_.size()));
    const bool withSound = video_ && sound_;
    std::optional<Opened> opened;
    // C++ allows no co_await inside a catch block, so the failure is kept and the second attempt
    // is made after it.
    std::exception_ptr firstFailure;
    try {
      auto starting = startCamera(camera, withSound);
      opened = co_await std::move(starting);
    } catch (...) {
      firstFailure = std::current_exception();
    }
    // A failure with sound may be the microphone's alone, so the camera is tried once more without
    // it. If that works, sound_ stays false for later opens until setMode() turns to video again.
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
    // The camera has started but nobody wants it any more, so it is released here, or it would
    // stay in use with no id kept anywhere. The local service pointer is used because the page may
    // be gone.
    if (!current()) {
      auto disposing = disposeCamera(service, opened->id);
      co_await std::move(disposing);
      co_return;
    }
    cameraId_ = opened->id;
    previewSize_ = opened->preview;
    preview_ = service->createPreview(opened->id, area_);
    preview_->show();
    // The preview is the newest child and would cover the bars, the slider and the countdown, so
    // it goes to the bottom of the stack.
    preview_->lower();
    layoutPicture();
    rebuild();
    // Comes after cameraId_ is set, as the recorder asks for the id through its hook.
    recorder_.maybeAutoStart(video_);
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure of an outdated open is dropped, so it cannot replace the state that a newer one
  // has set.
  if (!failure || !current()) co_return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    openError_ = failureText(error);
  } catch (...) {
    openError_ = QStringLiteral("Unknown error");
  }
  rebuild();
}

// Creates a camera and waits until it reports its picture size. On a failure or a timeout it
// disposes of the camera itself, because the caller has not yet learnt the id.
QCoro::Task<WindowsCameraPage::Opened> WindowsCameraPage::startCamera(CameraDescription camera, bool sound) {
  CameraService* service = platform();
  // Copied out of the page before the first wait, so that nothing below reads config_ when the
  // page may already be gone.
  const std::chrono::milliseconds wait = config_.initialisedWait;
  auto creating = service->createCamera(camera, ResolutionPreset::veryHigh, sound);
  const int id = co_await std::move(creating);
  std::exception_ptr failure;
  std::optional<QSizeF> size;
  {
    // Connected before initializeCamera(), so a signal sent during that call is not missed. The
    // local listener ends the connection with this block, and size is not written through the
    // reference afterwards.
    QObject listener;
    QObject::connect(service, &CameraService::cameraInitialized, &listener,
                     [id, &size](int camera, double width, double height) {
                       if (camera == id && !size) size = QSizeF(width, height);
                     });
    try {
      auto initialising = service->initializeCamera(id);
      co_await std::move(initialising);
      const auto deadline = std::chrono::steady_clock::now() + wait;
      // The time counts from the end of initializeCamera(). The size is tested before the
      // deadline, so one that arrives during the last pause of 20 ms still counts.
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
    auto disposing = disposeCamera(service, id);
    co_await std::move(disposing);
    std::rethrow_exception(failure);
  }
  co_return Opened{id, *size};
}

// Takes the id away first, so the rest of the page sees no camera at once, then removes the
// preview and starts the disposal without waiting for it. Calling it with nothing open does
// nothing.
void WindowsCameraPage::close() {
  const std::optional<int> id = cameraId_;
  cameraId_.reset();
  delete preview_.data();
  if (id && platform_) startLogged(disposeCamera(platform_, *id), kCaptureArea);
}

// Reports about another camera are ignored, as are those that come while a recording is being
// stopped. During a recording the recorder decides; otherwise the page closes the camera and shows
// the notice.
void WindowsCameraPage::cameraStopped(int cameraId, const QString& message) {
  if (cameraId_ != cameraId || recorder_.stopping()) return;
  if (recorder_.recording()) {
    recorder_.cameraStopped(cameraId, message);
    return;
  }
  ++openSerial_;
  close();
  openError_ = QStringLiteral("The camera stopped: ") + message;
  rebuild();
}

// Steps round the list: with two cameras, index 1 goes to (1 + 1) % 2 = 0.
void WindowsCameraPage::switchCamera() {
  if (recording() || cameras_.size() < 2) return;
  cameraIndex_ = (cameraIndex_ + 1) % cameras_.size();
  startLogged(open(), kCaptureArea);
}

void WindowsCameraPage::setMode(bool video) {
  // A click has already flipped the checkable button, so even a refused change needs rebuild() to
  // put the checks back in line with video_.
  if (video == video_ || recording()) {
    rebuild();
    return;
  }
  video_ = video;
  // Gives the microphone another chance after an open that had to do without it. The camera is
  // opened again because sound is fixed when it is created.
  if (video) sound_ = true;
  startLogged(open(), kCaptureArea);
}

void WindowsCameraPage::tapShutter() {
  if (!cameraId_ || takingPhoto() || recorder_.stopping()) return;
  if (!video_) startLogged(photos_.takePhoto(), kCaptureArea);
  else if (recording()) startLogged(recorder_.askStop(), kCaptureArea);
  else startLogged(recorder_.startRecording(), kCaptureArea);
}

void WindowsCameraPage::tapCountdown() { recorder_.tapCountdown(); }

// Returns false when the page's route is no longer active, so the caller knows its answer was not
// taken. pop() acts on the top route, so it is used only when that route is this page's own.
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

// Refuses to close while a recording runs or a photo is under review. In the first case it starts
// askStop() and answers no at once, without waiting for the outcome.
QCoro::Task<bool> WindowsCameraPage::mayClose() {
  if (recording()) {
    startLogged(recorder_.askStop(), kCaptureArea);
    co_return false;
  }
  co_return !review().has_value();
}

void WindowsCameraPage::say(const QString& text) { NotificationBar::show(this, text); }

// The light.

void WindowsCameraPage::toggleLight() { selfieLight_.toggle(); }

void WindowsCameraPage::changeLevel(double level) { selfieLight_.changeLevel(level); }

void WindowsCameraPage::changeTone(double tone) { selfieLight_.changeTone(tone); }

// The view.

QString WindowsCameraPage::title() const {
  // With a single camera its name tells the user nothing to choose by, so the title stays general.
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
  // Made on Windows only: elsewhere privacy_ stays null, so any use of it needs the same
  // condition.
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
  // After "no camera" the list is fetched afresh, so a webcam plugged in since is found; after an
  // error a list already fetched is used again.
  connect(tryAgain_, &QPushButton::clicked, this, [this] { startLogged(open(noCamera_), kCaptureArea); });
}

// The largest size of the camera's shape that fits in area_: a 1920 by 1080 picture in an area of
// 800 by 600 gives 800 by 450. The result is empty until a size is known.
QSizeF WindowsCameraPage::fittedPreview() const {
  if (!previewSize_ || previewSize_->isEmpty()) return {};
  QSizeF size = *previewSize_;
  size.scale(QSizeF(area_->size()), Qt::KeepAspectRatio);
  return size;
}

// Reads the size hints of the notice and the pill, so it must run after their texts are set.
void WindowsCameraPage::layoutPicture() {
  const QRect whole = area_->rect();
  if (preview_) preview_->setGeometry(whole);
  bars_->setGeometry(whole);
  countdownOverlay_->setGeometry(whole);
  progress_->setGeometry(whole);
  const QSize noticeSize = notice_->sizeHint().boundedTo(QSize(std::min(480, whole.width()), whole.height()));
  notice_->setGeometry(QRect(QPoint(whole.center().x() - noticeSize.width() / 2, whole.center().y() - noticeSize.height() / 2),
                             noticeSize));
  // At most 420 wide, with 8 pixels free on each side in a narrow area: 400 wide gives 384.
  const QSize sliderSize(std::min(420, whole.width() - 16), slider_->sizeHint().height());
  slider_->setGeometry(QRect(QPoint(whole.center().x() - sliderSize.width() / 2, whole.bottom() - sliderSize.height() - 8),
                             sliderSize));
  const QSize pillSize = pill_->sizeHint();
  pill_->setGeometry(QRect(QPoint(whole.center().x() - pillSize.width() / 2, 8), pillSize));
  bars_->setInputs(fittedPreview(), level(), SelfieLight::colour(tone()));
}

// Sets every control from the state alone, so it may be called after any change, and as often as
// needed. A new piece of state shows on screen only if it is read here.
void WindowsCameraPage::rebuild() {
  const bool open = cameraId_.has_value();
  // Opening has no flag of its own: it is what remains when there is no camera open, no error and
  // no empty list.
  const bool opening = !open && !openError_ && !noCamera_;
  const bool recording = recorder_.recording();
  const bool lit = level() > 0;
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
  // Unlike the mode buttons below, this one is also locked while a camera opens. A mode change at
  // that time is allowed and makes the open under way outdated.
  switch_->setEnabled(!recording && !opening);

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
  slider_->setParams({.level = level(),
                      .onLevel = [this](double level) { changeLevel(level); },
                      .tone = tone(),
                      .onTone = [this](double tone) { changeTone(tone); }});
  pill_->setVisible(showPreview && recording);
  // Saving is shown only while recording() still holds, since the line above hides the pill
  // otherwise.
  pill_->setText(recorder_.saving() ? QStringLiteral("Saving the recording…")
                                    : QStringLiteral("<span style=\"color:#FF3B30\">●</span> ") + clock());
  const std::optional<int> seconds = countdown();
  countdownOverlay_->setVisible(showPreview && seconds.has_value());
  if (seconds) countdownOverlay_->setSeconds(*seconds);

  bottom_->setVisible(!noCamera_);
  photoMode_->setChecked(!video_);
  videoMode_->setChecked(video_);
  photoMode_->setEnabled(!recording);
  videoMode_->setEnabled(!recording);
  shutter_->setMode(video_, recording);
  shutter_->setEnabled(open && !takingPhoto() && !recorder_.stopping());

  const bool showElectricEye = CameraSettings::instance().showElectricEye();
  frame_->setOn(open && !lit && showElectricEye);

  reviewPanel_->setVisible(review().has_value());
  // Raised each time so that the review covers the whole page, the frame included.
  if (review()) {
    reviewPanel_->setParams(photos_.reviewParams());
    reviewPanel_->raise();
  }
  // Stays last, because the pill and the notice are sized by the texts set above.
  layoutPicture();
}

// Sizes only the two widgets that fill the page. area_ gets its size later from the layout inside
// the frame, which eventFilter() notices.
void WindowsCameraPage::resizeEvent(QResizeEvent*) {
  frame_->setGeometry(rect());
  reviewPanel_->setGeometry(rect());
}

// Only looks on: the event is passed to the base class and still reaches area_.
bool WindowsCameraPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) layoutPicture();
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvo
