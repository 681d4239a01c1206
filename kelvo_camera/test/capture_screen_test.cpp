#include "services/camera_enums.h"
#include "services/camera_folder.h"
#include "services/camera_settings.h"
#include "services/camera_take_in.h"
#include "services/recording_folder.h"
#include "services/recording_lock.h"
#include "services/recording_pieces.h"
#include "services/selfie_light.h"
#include "ui/capture_with_camera.h"
#include "ui/countdown_overlay.h"
#include "ui/photo_review.h"
#include "ui/shutter.h"
#include "ui/white_bars.h"

#include "icon_button.h"
#include "selfie/selfie_frame.h"

#include "clock.h"
#include "engine_binding.h"
#include "ink_contrast.h"
#include "kit_window.h"
#include "make_camera_service.h"
#include "media_fixture.h"
#include "picture_colours.h"
#include "messages/notification_bar.h"
#include "preferences.h"
#include "test_support.h"
#include "banner_log.h"
#include "disk_conditions.h"
#include "running_recording.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <memory>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::shownButton;
using testing::waitUntil;

// The real service, made once and never freed: screens dispose their
// cameras after they are gone.
CameraService* realCameras() {
  static CameraService* cameras = camera::makeCameraService().release();
  return cameras;
}

// A camera that lists one device and never sends its first picture.
class SilentCamera final : public CameraService {
 public:
  QCoro::Task<QList<CameraDescription>> availableCameras() override {
    co_return QList<CameraDescription>{{QStringLiteral("Silent"), QStringLiteral("silent")}};
  }
  QCoro::Task<int> createCamera(CameraDescription, ResolutionPreset, bool) override { co_return 7; }
  QCoro::Task<> initializeCamera(int) override { co_return; }
  QCoro::Task<QString> takePicture(int) override { co_return QString(); }
  QCoro::Task<> startVideoRecording(int, QString) override { co_return; }
  QCoro::Task<QString> stopVideoRecording(int) override { co_return QString(); }
  QCoro::Task<> dispose(int id) override {
    disposed.push_back(id);
    co_return;
  }
  QWidget* createPreview(int, QWidget* parent) override { return new QWidget(parent); }
  std::vector<int> disposed;
};

// A camera that starts at once, counts the recordings it is asked for, and
// whose photo waits until the test fails it.
class PendingPhotoCamera final : public CameraService {
 public:
  QCoro::Task<QList<CameraDescription>> availableCameras() override {
    co_return QList<CameraDescription>{{QStringLiteral("Pending"), QStringLiteral("pending")}};
  }
  QCoro::Task<int> createCamera(CameraDescription, ResolutionPreset, bool) override { co_return 3; }
  QCoro::Task<> initializeCamera(int id) override {
    QTimer::singleShot(0, this, [this, id] { emit cameraInitialized(id, 640, 480); });
    co_return;
  }
  QCoro::Task<QString> takePicture(int) override {
    asked = true;
    co_await qCoro(&fail, &QTimer::timeout);
    throw std::runtime_error("The camera went away.");
  }
  QCoro::Task<> startVideoRecording(int, QString) override {
    ++starts;
    co_return;
  }
  QCoro::Task<QString> stopVideoRecording(int) override { co_return QString(); }
  QCoro::Task<> dispose(int) override { co_return; }
  QWidget* createPreview(int, QWidget* parent) override { return new QWidget(parent); }
  bool asked = false;
  int starts = 0;
  QTimer fail;  // its time-out fails the photo
};

// A camera whose recordings hold nothing that plays; made once and never
// freed, like the real one.
class UnplayableCamera final : public CameraService {
 public:
  QCoro::Task<QList<CameraDescription>> availableCameras() override {
    co_return QList<CameraDescription>{{QStringLiteral("Unplayable"), QStringLiteral("unplayable")}};
  }
  QCoro::Task<int> createCamera(CameraDescription, ResolutionPreset, bool) override { co_return 5; }
  QCoro::Task<> initializeCamera(int id) override {
    QTimer::singleShot(0, this, [this, id] { emit cameraInitialized(id, 640, 480); });
    co_return;
  }
  QCoro::Task<QString> takePicture(int) override { co_return QString(); }
  QCoro::Task<> startVideoRecording(int, QString path) override {
    piece = path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("not a video") < 0) throw std::runtime_error("cannot write");
    co_return;
  }
  QCoro::Task<QString> stopVideoRecording(int) override { co_return piece; }
  QCoro::Task<> dispose(int) override { co_return; }
  QWidget* createPreview(int, QWidget* parent) override { return new QWidget(parent); }
  static UnplayableCamera& instance() {
    static auto* camera = new UnplayableCamera;
    return *camera;
  }
  QString piece;
};

// Made once and never freed, like the real one (a screen still recording
// when it goes disposes its camera after the test); each test counts afresh.
PendingPhotoCamera& countingCamera() {
  static auto* camera = new PendingPhotoCamera;
  camera->starts = 0;
  return *camera;
}

// A recording's start takes one step on a worker (its folder) and goes on
// from there at once with the counting camera: once the workers are idle
// and their answers taken in, a start under way has shown.
bool workersSettled() {
  if (!QThreadPool::globalInstance()->waitForDone(10000)) return false;
  QCoreApplication::processEvents();
  return true;
}

struct Capture {
  bool done = false;
  std::optional<CapturedFile> answer;
};

QCoro::Task<void> capture(const QWidget* context, CaptureOptions options, Capture* out) {
  auto capturing = captureWithCamera(context, std::move(options));
  out->answer = co_await std::move(capturing);
  out->done = true;
}

bool clickWhenShown(const QString& text) {
  if (!waitUntil([&] { return shownButton(text) && shownButton(text)->isEnabled(); })) return false;
  QTest::mouseClick(shownButton(text), Qt::LeftButton);
  return true;
}

class CaptureScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KELVO_CAMERA_SYNTHETIC", "1");
    EngineBinding::setServiceForTesting(CameraService::kRegistrarName, realCameras());
    CameraSettings::instance().setAfterPhoto(AfterPhoto::saveAnother);
    CameraSettings::instance().setConfirmDiscard(true);
    // Every screen starts with the light's defaults.
    for (const char* key : {SelfieLight::kLevelKey, SelfieLight::kLastKey, SelfieLight::kToneKey})
      testing::run(Preferences::instance().remove(QString::fromLatin1(key)));
    // The recordings' folder holds only what this test records.
    QDir(RecordingSession::root()).removeRecursively();
    runner = std::make_unique<testing::CountingRunner>();
    window = std::make_unique<testing::KitWindow>();
  }
  void TearDown() override {
    window.reset();
    waitUntil([] { return false; }, std::chrono::milliseconds(300));  // let the cameras go
    EngineBinding::setServiceForTesting(CameraService::kRegistrarName, nullptr);
    qunsetenv("KELVO_CAMERA_SYNTHETIC");
  }

  // Opens the screen and waits for its camera (or its notice).
  WindowsCameraPage* open(CaptureOptions options, bool waitForCamera = true) {
    (void)capture(window->page(), std::move(options), &result);
    auto* page = qobject_cast<WindowsCameraPage*>(window->top());
    EXPECT_NE(page, nullptr);
    if (page && waitForCamera) {
      EXPECT_TRUE(waitUntil([&] { return page->cameraOpen(); }));
    }
    return page;
  }

  static SavePhoto collectInto(std::vector<CapturedFile>* saved) {
    return [saved](CapturedFile photo) -> QCoro::Task<void> {
      saved->push_back(photo);
      co_return;
    };
  }

  // A stopped recording is judged through FFmpeg before it is kept.
  std::unique_ptr<testing::CountingRunner> runner;
  std::unique_ptr<testing::KitWindow> window;
  Capture result;
};

TEST_F(CaptureScreenTest, WithoutSaveCallbackThePhotoIsTheAnswer) {
  WindowsCameraPage* page = open({});
  EXPECT_EQ(page->title(), "Camera");
  EXPECT_EQ(page->switchButton()->isVisible(), false);
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return result.done; }));
  ASSERT_TRUE(result.answer);
  EXPECT_EQ(result.answer->mimeType, "image/jpeg");
  EXPECT_TRUE(QFileInfo(result.answer->path).isFile());
  EXPECT_EQ(QFileInfo(result.answer->path).absolutePath(), QFileInfo(captureFolder()).absoluteFilePath());
  EXPECT_TRUE(QRegularExpression("^\\d+\\.jpg$").match(QFileInfo(result.answer->path).fileName()).hasMatch());
}

TEST_F(CaptureScreenTest, SaveAnotherHandsThePhotoOnAndAFailedSaveStaysUnderReview) {
  std::vector<CapturedFile> saved;
  bool fail = true;
  WindowsCameraPage* page = open({.onSavePhoto = [&saved, &fail](CapturedFile photo) -> QCoro::Task<void> {
    if (fail) throw std::runtime_error("The disk is full.");
    saved.push_back(photo);
    co_return;
  }});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() == "Could not save it: The disk is full."; }));
  ASSERT_TRUE(page->review());
  EXPECT_TRUE(page->reviewPanel()->isVisible());
  EXPECT_TRUE(QFileInfo(page->review()->path).isFile());

  fail = false;
  QTest::mouseClick(page->reviewPanel()->saveAnotherButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !page->review(); }));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_FALSE(result.done);
  EXPECT_TRUE(waitUntil([&] { return page->shutter()->isEnabled(); }));

  page->tapShutter();  // the next photo is saved at once
  ASSERT_TRUE(waitUntil([&] { return saved.size() == 2; }));
  EXPECT_NE(saved[0].path, saved[1].path);
}

TEST_F(CaptureScreenTest, SaveBackClosesWithNothing) {
  CameraSettings::instance().setAfterPhoto(AfterPhoto::saveBack);
  std::vector<CapturedFile> saved;
  WindowsCameraPage* page = open({.onSavePhoto = collectInto(&saved)});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return result.done; }));
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_FALSE(result.answer);
}

TEST_F(CaptureScreenTest, AskWaitsAndDontAskStoresTheChoiceOnlyWhenConfirmed) {
  CameraSettings::instance().setAfterPhoto(AfterPhoto::ask);
  std::vector<CapturedFile> saved;
  WindowsCameraPage* page = open({.onSavePhoto = collectInto(&saved)});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->review().has_value(); }));
  const QString photo = page->review()->path;
  EXPECT_FALSE(page->reviewPanel()->editButton()->isVisible());  // no edit callback
  QTest::mouseClick(page->reviewPanel()->dontAskRow(), Qt::LeftButton);
  EXPECT_TRUE(page->reviewPanel()->params().dontAsk);

  const std::size_t depth = window->depth();
  QTest::mouseClick(page->reviewPanel()->discardBackButton(), Qt::LeftButton);
  ASSERT_TRUE(clickWhenShown("Keep"));
  ASSERT_TRUE(waitUntil([&] { return window->depth() == depth; }));  // the question has answered
  QCoreApplication::processEvents();
  EXPECT_TRUE(page->review());
  EXPECT_TRUE(QFileInfo(photo).isFile());
  EXPECT_FALSE(result.done);

  QTest::mouseClick(page->reviewPanel()->discardBackButton(), Qt::LeftButton);
  ASSERT_TRUE(clickWhenShown("Discard"));
  ASSERT_TRUE(waitUntil([&] { return result.done; }));
  EXPECT_FALSE(result.answer);
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(CameraSettings::instance().afterPhoto(), AfterPhoto::discardBack);
  EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(photo); }));
}

TEST_F(CaptureScreenTest, AVideoIsKeptThroughTheStopDialog) {
  WindowsCameraPage* page = open({.video = true});
  EXPECT_EQ(page->clock(), "00:00");
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  EXPECT_FALSE(page->photoModeButton()->isEnabled());
  ASSERT_FALSE(testing::pieceThatPlays().isEmpty());

  // Back while recording asks; dismissing the dialog keeps recording.
  QTest::keyClick(window->navigator, Qt::Key_Left, Qt::AltModifier);
  ASSERT_TRUE(waitUntil([] { return shownButton("Save") != nullptr; }));
  page->tapShutter();  // a second ask opens no second dialog
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window->navigator, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([] { return shownButton("Save") == nullptr; }));
  waitUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(page->recording());

  // While the stopped recording is read through, the screen says it is
  // saving it.
  runner->hold();
  page->tapShutter();
  ASSERT_TRUE(clickWhenShown("Save"));
  ASSERT_TRUE(waitUntil([&] { return runner->held() > 0; }, std::chrono::seconds(20)));
  EXPECT_TRUE(page->saving());
  EXPECT_TRUE(page->recordingPill()->isVisible());
  EXPECT_EQ(page->recordingPill()->text(), QStringLiteral("Saving the recording…"));
  EXPECT_FALSE(page->shutter()->isEnabled());
  EXPECT_FALSE(result.done);
  runner->release();
  ASSERT_TRUE(waitUntil([&] { return result.done; }, std::chrono::seconds(20)));
  ASSERT_TRUE(result.answer);
  EXPECT_EQ(result.answer->mimeType, "video/mp4");
  EXPECT_GT(QFileInfo(result.answer->path).size(), 0);
  // Still in its recording folder, locked, until the roll holds a copy.
  EXPECT_TRUE(RecordingFolder::holds(result.answer->path));
  const QString folder = QFileInfo(result.answer->path).absolutePath();
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/session.json")));
  EXPECT_EQ(RecordingLock::take(folder), nullptr);
  testing::run(RecordingFolder::remove(result.answer->path));
  EXPECT_FALSE(QFileInfo::exists(folder));

  // The screen let its camera go: the next one opens it.
  ASSERT_TRUE(waitUntil([&] { return window->top() != page; }));
  result = {};
  WindowsCameraPage* next = open({});
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->openError().value_or(QString()).toStdString(), "");
}

// The service tells failures of every camera it has open: another camera's
// (one being let go, say) leaves this recording running and unsaid.
TEST_F(CaptureScreenTest, AnotherCamerasFailureLeavesTheRecordingRunning) {
  WindowsCameraPage* page = open({.video = true});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  // The screen hears the service's failures as they are sent: once it is
  // sent, a stop it would start has started.
  emit realCameras()->recordingFailed(-1, QStringLiteral("The recording could not be written: Input/output error"));
  EXPECT_TRUE(page->recording()) << "another camera's failure stopped this recording";
  EXPECT_TRUE(page->shutter()->isEnabled()) << "another camera's failure started a stop";
  EXPECT_FALSE(result.done);
  EXPECT_FALSE(kelvo::testing::lastBanner().value_or(QString()).startsWith(QStringLiteral("The recording stopped")));
  ASSERT_FALSE(testing::pieceThatPlays().isEmpty());
  page->tapShutter();
  ASSERT_TRUE(clickWhenShown("Save"));
  ASSERT_TRUE(waitUntil([&] { return result.done; }, std::chrono::seconds(20)));
  ASSERT_TRUE(result.answer);
  testing::run(RecordingFolder::remove(result.answer->path));
}

TEST_F(CaptureScreenTest, ARecordingWhoseWritesFailStopsAtOnceSaysWhyAndKeepsWhatWasWritten) {
  WindowsCameraPage* page = open({.video = true});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  // Files grow no further than a little beyond what the recording has now
  // (a full disk as the recorder meets it: a write that fails), once
  // something of it plays.
  const QString piece = testing::pieceThatPlays();
  ASSERT_FALSE(piece.isEmpty());
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit limit = before;
  limit.rlim_cur = rlim_t(QFileInfo(piece).size() + 64 * 1024);
  // The limit holds for this program's children too: it is lifted once the
  // stopped recording's first read through has run, before the copy of
  // what plays of it is written.
  runner->hold();
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool stopped = waitUntil([&] { return runner->held() > 0; }, std::chrono::seconds(30));
  setrlimit(RLIMIT_FSIZE, &before);
  runner->release();
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(waitUntil([&] { return result.done; }, std::chrono::seconds(30)));
  EXPECT_EQ(kelvo::testing::lastBanner().value_or(QString()),
            QStringLiteral("The recording stopped: The recording could not be written: File too large. "
                           "What was recorded until then is kept."));
  ASSERT_TRUE(result.answer);
  // The piece, or a copy of what plays of it that stands for it: all of
  // the answer plays.
  EXPECT_TRUE(result.answer->path == piece || RecordingFolder::holds(result.answer->path));
  EXPECT_TRUE(testing::decodesToItsEnd(result.answer->path));
  EXPECT_GT(QFileInfo(piece).size(), 0);
  EXPECT_EQ(RecordingLock::take(QFileInfo(piece).absolutePath()), nullptr);  // still handed over
  testing::run(RecordingFolder::remove(result.answer->path));
  EXPECT_FALSE(QFileInfo::exists(result.answer->path));
  EXPECT_FALSE(QFileInfo::exists(piece));
}

// A recording whose disk fills while the stop dialog is open stops and is
// kept, as the banner says: the dialog closes, and while the stop keeps
// what was written no stop is asked again (no Discard is offered). The
// video is then answered once, or, when nothing of it plays, kept in its
// folder for the next start.
class CaptureScreenBreakOff : public CaptureScreenTest, public ::testing::WithParamInterface<qint64> {};

TEST_P(CaptureScreenBreakOff, WhileTheStopDialogIsOpenClosesItAndKeepsTheRecording) {
  testing::SmallDisk parts(RecordingSession::root(), 32 << 20);
  if (!parts.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  kelvo::testing::forgetBanners();
  WindowsCameraPage* page = open({.video = true});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  const QString piece = testing::pieceThatPlays();
  ASSERT_FALSE(piece.isEmpty());
  const std::size_t depth = window->depth();
  page->tapShutter();
  ASSERT_TRUE(waitUntil([] { return shownButton("Discard") && shownButton("Discard")->isEnabled(); }));
  ASSERT_EQ(window->depth(), depth + 1);

  // The stop holds where it reads through what was written.
  runner->hold();
  parts.leaveFree(GetParam());
  ASSERT_TRUE(waitUntil([&] { return runner->held() > 0; }, std::chrono::seconds(60)))
      << kelvo::testing::bannersShown().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(kelvo::testing::lastBanner().value_or(QString()).startsWith(QStringLiteral("The recording stopped: ")))
      << kelvo::testing::bannersShown().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(waitUntil([&] { return window->depth() == depth && shownButton("Discard") == nullptr; }))
      << "the stop dialog stayed open after the recording stopped";
  // A dialog opens as it is asked for: a shutter tap or a back gesture
  // that asked now would show it at once.
  page->tapShutter();
  QTest::keyClick(window->navigator, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(window->depth(), depth);
  EXPECT_EQ(shownButton("Discard"), nullptr);
  EXPECT_TRUE(page->recording());
  EXPECT_TRUE(page->saving());
  runner->release();

  const QString folder = QFileInfo(piece).absolutePath();
  const QString nothingPlays =
      QStringLiteral("A recording could not be saved: nothing in it plays. It is kept in \"%1\".").arg(folder);
  ASSERT_TRUE(waitUntil([&] { return result.done || kelvo::testing::lastBanner() == nothingPlays; },
                        std::chrono::seconds(60)))
      << kelvo::testing::bannersShown().join(QLatin1Char('\n')).toStdString();
  if (result.done) {
    ASSERT_TRUE(result.answer);
    EXPECT_EQ(result.answer->mimeType, "video/mp4");
    EXPECT_TRUE(result.answer->path == piece || RecordingFolder::holds(result.answer->path));
    EXPECT_TRUE(testing::decodesToItsEnd(result.answer->path));
    EXPECT_EQ(RecordingLock::take(folder), nullptr);  // still handed over
    testing::run(RecordingFolder::remove(result.answer->path));
  } else {
    EXPECT_FALSE(page->recording());
    EXPECT_GT(QFileInfo(piece).size(), 0);
    EXPECT_NE(RecordingLock::take(folder), nullptr);  // left for the next start
  }
}

INSTANTIATE_TEST_SUITE_P(Free, CaptureScreenBreakOff, ::testing::Values(4 << 10, 24 << 10));

// A recording does not start on a disk without room for it: with nothing,
// one block or a few blocks left on the disk of the recording folders,
// alone or with the camera folder's disk as full, the screen says the disk
// is full, records nothing and leaves nothing in the recording folders.
TEST_F(CaptureScreenTest, ARecordingOnAFullDiskDoesNotStartAndSaysTheDiskIsFull) {
  const QString root = RecordingSession::root();
  const QString camera = testing::run(CameraFolder::windows(true));
  for (const bool cameraToo : {false, true}) {
    for (const qint64 left : {0, 4 << 10, 24 << 10}) {
      SCOPED_TRACE(QStringLiteral("%1 bytes left%2").arg(left).arg(cameraToo ? " with the camera folder's disk" : "").toStdString());
      // A window of its own: the banner of the row before is not showing.
      window = std::make_unique<testing::KitWindow>();
      WindowsCameraPage* page = open({.video = true});
      testing::SmallDisk parts(root, 1 << 20);
      testing::SmallDisk photos(cameraToo ? camera : QDir::tempPath() + QStringLiteral("/unused"), 256 << 10);
      if (!parts.mounted() || !photos.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
      for (const testing::SmallDisk* disk : {&parts, &photos}) {
        if (left == 0) disk->fill();
        else disk->leaveFree(left);
      }
      kelvo::testing::forgetBanners();
      page->tapShutter();
      ASSERT_TRUE(waitUntil([] {
        return kelvo::testing::lastBanner() ==
               QStringLiteral("Recording could not start: The disk is full. Make room on it and try again.");
      })) << kelvo::testing::bannersShown().join(QLatin1Char('\n')).toStdString();
      EXPECT_FALSE(page->recording());
      EXPECT_TRUE(page->shutter()->isEnabled());
      EXPECT_TRUE(workersSettled());
      EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList{QStringLiteral("filler")});
    }
  }
}

// A stop of which nothing plays says where the recording is kept and lets
// its folder go, so that the next start's recovery (of this program or of
// a second one) can take it.
TEST_F(CaptureScreenTest, AStopOfWhichNothingPlaysSaysWhereItIsKeptAndLetsItsFolderGo) {
  EngineBinding::setServiceForTesting(CameraService::kRegistrarName, &UnplayableCamera::instance());
  WindowsCameraPage* page = open({.video = true});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  const QString piece = UnplayableCamera::instance().piece;
  const QString folder = QFileInfo(piece).absolutePath();
  EXPECT_EQ(RecordingLock::take(folder), nullptr);  // held while it records
  page->tapShutter();
  ASSERT_TRUE(clickWhenShown("Save"));
  const QString kept = QStringLiteral("A recording could not be saved: nothing in it plays. It is kept in \"%1\".").arg(folder);
  ASSERT_TRUE(waitUntil([&] { return kelvo::testing::lastBanner() == kept; }, std::chrono::seconds(20)))
      << kelvo::testing::bannersShown().join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(page->recording());
  EXPECT_FALSE(result.done);
  QFile file(piece);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("not a video"));
  EXPECT_NE(RecordingLock::take(folder), nullptr) << "the folder is still held";
}

// A camera pulled out (the synthetic one's pictures end after two seconds):
// while recording, the screen says so at once, stops and keeps what was
// recorded; while not, it shows the camera's failure as a failed open does.
TEST_F(CaptureScreenTest, ACameraThatStopsDeliveringIsToldAndAStopKeepsTheRecording) {
  qputenv("KELVO_CAMERA_SYNTHETIC", "unplugs");
  WindowsCameraPage* page = open({.video = true});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  ASSERT_TRUE(waitUntil([&] { return result.done; }, std::chrono::seconds(30)));
  const QString told = kelvo::testing::lastBanner().value_or(QString());
  EXPECT_TRUE(told.startsWith(QStringLiteral("The camera stopped: "))) << told.toStdString();
  EXPECT_TRUE(told.endsWith(QStringLiteral(". What was recorded until then is kept."))) << told.toStdString();
  ASSERT_TRUE(result.answer);
  EXPECT_EQ(result.answer->mimeType, "video/mp4");
  EXPECT_GT(QFileInfo(result.answer->path).size(), 0);
  testing::run(RecordingFolder::remove(result.answer->path));

  ASSERT_TRUE(waitUntil([&] { return window->top() != page; }));
  result = {};
  WindowsCameraPage* photos = open({});
  ASSERT_NE(photos, nullptr);
  ASSERT_TRUE(waitUntil([&] { return photos->openError().has_value(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(photos->openError()->startsWith(QStringLiteral("The camera stopped: "))) << photos->openError()->toStdString();
  EXPECT_FALSE(photos->cameraOpen());
}

TEST_F(CaptureScreenTest, ARecordingRunningWhenTheWindowClosesIsKept) {
  std::optional<CapturedFile> kept;
  WindowsCameraPage* page = open({.video = true, .onKeepInterrupted = [&kept](CapturedFile video) -> QCoro::Task<void> {
    kept = video;
    co_return;
  }});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  ASSERT_FALSE(testing::pieceThatPlays().isEmpty());
  window.reset();
  ASSERT_TRUE(waitUntil([&] { return kept.has_value(); }, std::chrono::seconds(20)));
  EXPECT_EQ(kept->mimeType, "video/mp4");
  EXPECT_GT(QFileInfo(kept->path).size(), 0);
}

TEST_F(CaptureScreenTest, NoCameraFoundThenTryAgainLooksAgain) {
  qunsetenv("KELVO_CAMERA_SYNTHETIC");
  WindowsCameraPage* page = open({}, false);
  ASSERT_TRUE(waitUntil([&] { return page->noCamera(); }));
  EXPECT_EQ(page->noticeTitle()->text(), "No camera found");
  EXPECT_FALSE(page->bottomBar()->isVisible());
  EXPECT_EQ(page->title(), "Camera");
  qputenv("KELVO_CAMERA_SYNTHETIC", "1");
  QTest::mouseClick(page->tryAgainButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return page->cameraOpen(); }));
  EXPECT_TRUE(page->bottomBar()->isVisible());
  EXPECT_FALSE(page->notice()->isVisible());
}

TEST_F(CaptureScreenTest, AMicrophoneThatCannotOpenLeavesVideosWithoutSoundUntilVideoModeAgain) {
  qputenv("KELVO_CAMERA_SYNTHETIC", "nomicrophone");
  WindowsCameraPage* page = open({.video = true});
  EXPECT_FALSE(page->sound());
  EXPECT_EQ(kelvo::testing::lastBanner(), "No microphone could be opened: videos will have no sound.");
  page->setMode(false);
  ASSERT_TRUE(waitUntil([&] { return page->cameraOpen() && !page->videoMode(); }));
  page->setMode(true);
  EXPECT_TRUE(page->sound());  // tried again with sound
  ASSERT_TRUE(waitUntil([&] { return page->cameraOpen() && page->videoMode(); }));
  EXPECT_FALSE(page->sound());
}

TEST_F(CaptureScreenTest, ACameraThatNeverStartsIsDisposedAndTheNoticeShowsTheError) {
  SilentCamera silent;
  EngineBinding::setServiceForTesting(CameraService::kRegistrarName, &silent);
  WindowsCameraPage page({.initialisedWait = std::chrono::milliseconds(300)});
  ASSERT_TRUE(waitUntil([&] { return page.openError().has_value(); }));
  EXPECT_EQ(*page.openError(), "The camera did not start in time.");
  EXPECT_EQ(silent.disposed, std::vector<int>{7});
  EXPECT_FALSE(page.cameraOpen());
  EXPECT_EQ(page.noticeTitle()->text(), "The camera could not be opened");
}

TEST_F(CaptureScreenTest, APhotoFailingAfterTheScreenWentTouchesNothing) {
  PendingPhotoCamera pending;
  EngineBinding::setServiceForTesting(CameraService::kRegistrarName, &pending);
  WindowsCameraPage* page = open({.onSavePhoto = [](CapturedFile) -> QCoro::Task<void> { co_return; }});
  ASSERT_NE(page, nullptr);
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return pending.asked; }));
  window.reset();
  bool failed = false;
  QObject::connect(&pending.fail, &QTimer::timeout, [&failed] { failed = true; });
  pending.fail.setSingleShot(true);
  pending.fail.start(0);
  ASSERT_TRUE(waitUntil([&] { return failed; }));
  QCoreApplication::processEvents();
  const std::optional<QString> said = kelvo::testing::lastBanner();
  EXPECT_FALSE(said && said->startsWith("Could not take the photo")) << said.value_or(QString()).toStdString();
}

TEST_F(CaptureScreenTest, ACountdownStoppedByATapStartsNothing) {
  Clock::Manual clock(QDateTime::fromMSecsSinceEpoch(1'000'000));
  PendingPhotoCamera& camera = countingCamera();
  EngineBinding::setServiceForTesting(CameraService::kRegistrarName, &camera);
  WindowsCameraPage* page = open({.start = VideoStart::countdown, .video = true});
  EXPECT_EQ(page->countdown(), 3);
  clock.advance(1s);
  EXPECT_EQ(page->countdown(), 2);
  QTest::mouseClick(page->countdownOverlay(), Qt::LeftButton);
  EXPECT_FALSE(page->countdown());
  EXPECT_EQ(kelvo::testing::lastBanner(), "Countdown stopped: press record when ready.");
  clock.advance(10s);
  EXPECT_EQ(clock.waiting(), 0);
  ASSERT_TRUE(workersSettled());
  EXPECT_FALSE(page->countdown());
  EXPECT_EQ(camera.starts, 0);
  EXPECT_FALSE(page->recording());
}

TEST_F(CaptureScreenTest, ACountdownStartsRecordingAfterThreeAndOnlyOnce) {
  Clock::Manual clock(QDateTime::fromMSecsSinceEpoch(1'000'000));
  PendingPhotoCamera& camera = countingCamera();
  EngineBinding::setServiceForTesting(CameraService::kRegistrarName, &camera);
  WindowsCameraPage* page = open({.start = VideoStart::countdown, .video = true});
  EXPECT_EQ(page->countdown(), 3);
  clock.advance(999ms);
  EXPECT_EQ(page->countdown(), 3);
  clock.advance(1ms);
  EXPECT_EQ(page->countdown(), 2);
  clock.advance(1s);
  EXPECT_EQ(page->countdown(), 1);
  clock.advance(999ms);
  EXPECT_EQ(page->countdown(), 1);
  EXPECT_EQ(camera.starts, 0) << "the recording started before the third second";
  clock.advance(1ms);
  EXPECT_FALSE(page->countdown());
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  EXPECT_EQ(camera.starts, 1);
  EXPECT_EQ(clock.started(), 3);  // one pause a second, none after the last
  clock.advance(10s);
  QCoreApplication::processEvents();
  EXPECT_EQ(camera.starts, 1);
  EXPECT_TRUE(page->recording());
}

TEST_F(CaptureScreenTest, PhotoModeWithNowStartsNothing) {
  PendingPhotoCamera& camera = countingCamera();
  EngineBinding::setServiceForTesting(CameraService::kRegistrarName, &camera);
  WindowsCameraPage* page = open({.start = VideoStart::now});
  ASSERT_TRUE(workersSettled());
  EXPECT_EQ(camera.starts, 0);
  EXPECT_FALSE(page->recording());
  page->setMode(true);
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  EXPECT_EQ(camera.starts, 1);
}

TEST_F(CaptureScreenTest, TheLightLoadsItsDefaultsAndGivesBackItsLastLevel) {
  WindowsCameraPage* page = open({});
  ASSERT_TRUE(waitUntil([&] { return page->level() == 1; }));
  EXPECT_DOUBLE_EQ(page->tone(), -0.55);
  EXPECT_TRUE(page->whiteBars()->isVisible());
  EXPECT_FALSE(page->selfieFrame()->on());
  page->changeLevel(0.3);
  page->changeLevel(0);
  page->toggleLight();
  EXPECT_DOUBLE_EQ(page->level(), 0.3);
  page->toggleLight();
  EXPECT_DOUBLE_EQ(page->level(), 0);
  EXPECT_FALSE(page->whiteBars()->isVisible());
  EXPECT_TRUE(page->selfieFrame()->on());
  page->changeTone(0.25);
  ASSERT_TRUE(waitUntil([] { return Preferences::instance().getDouble("camera.lightTone") == 0.25; }));
  EXPECT_EQ(Preferences::instance().getDouble("camera.lightLevel"), 0.0);
  EXPECT_EQ(Preferences::instance().getDouble("camera.lightLast"), 0.3);
}

// The lit frame's black bar and band lie over the screen's edges: the top
// row's controls are laid out inside the band, where the picture shows them.
TEST_F(CaptureScreenTest, WithTheFrameLitTheTopRowLiesInsideTheBandAndShows) {
  WindowsCameraPage* page = open({});
  ASSERT_TRUE(waitUntil([&] { return page->level() == 1; }));
  page->changeLevel(0);
  KelvoSelfieFrame* frame = page->selfieFrame();
  ASSERT_TRUE(frame->on());
  QCoreApplication::processEvents();
  const QMarginsF insets = frame->plan()->insets;
  const QRectF inner = QRectF(frame->rect()).marginsRemoved(insets);
  QImage shot = frame->grab().toImage();
  if (shot.size() != frame->size()) shot = shot.scaled(frame->size());
  const QWidget* title = nullptr;
  for (const QLabel* label : page->findChildren<QLabel*>())
    if (label->text() == "Camera") title = label;
  ASSERT_NE(title, nullptr);
  for (const QWidget* control : {static_cast<const QWidget*>(page->closeButton()), title,
                                 static_cast<const QWidget*>(page->lightButton())}) {
    ASSERT_TRUE(control->isVisible());
    const QRect at(control->mapTo(frame, QPoint(0, 0)), control->size());
    const std::string name = control == title ? "the title" : control->toolTip().toStdString();
    EXPECT_TRUE(inner.contains(QRectF(at))) << name << " lies at " << at.x() << "," << at.y();
    // Its white glyph is in the picture.
    int white = 0;
    for (int y = at.top(); y <= at.bottom(); ++y)
      for (int x = at.left(); x <= at.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++white;
      }
    EXPECT_GT(white, 20) << name << " is not painted";
  }
  // The screen goes and stores its light; it is then forgotten again.
  window.reset();
  ASSERT_TRUE(waitUntil([] { return Preferences::instance().getDouble(SelfieLight::kToneKey).has_value(); }));
  for (const char* key : {SelfieLight::kLevelKey, SelfieLight::kLastKey, SelfieLight::kToneKey})
    testing::run(Preferences::instance().remove(QString::fromLatin1(key)));
}

// While recording, the Photo and Video choice is disabled: on the black
// screen it reads as faded white in both themes, never as the theme's faded
// text (nearly black in the light theme).
TEST_F(CaptureScreenTest, TheModeChoiceReadsAsDisabledWhileRecordingInBothThemes) {
  struct Reset {
    ~Reset() { ThemeController::instance().setBrightness(Brightness::Light, false); }
  } reset;
  WindowsCameraPage* page = open({.video = true});
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  // Something of the recording plays, so its stop saves it.
  ASSERT_FALSE(testing::pieceThatPlays().isEmpty());
  for (const Brightness brightness : {Brightness::Light, Brightness::Dark, Brightness::Light}) {
    SCOPED_TRACE(brightness == Brightness::Dark ? "dark" : "light");
    ThemeController::instance().setBrightness(brightness, false);
    QApplication::processEvents();
    for (const QPushButton* mode : {page->photoModeButton(), page->videoModeButton()}) {
      ASSERT_FALSE(mode->isEnabled());
      const testing::Ink ink = testing::inkOf(testing::seenOf(mode));
      EXPECT_TRUE(testing::closeTo(ink.background, Qt::black, 4)) << ink.background.name().toStdString();
      EXPECT_TRUE(testing::closeTo(ink.ink, QColor(97, 97, 97), 12))
          << mode->text().toStdString() << " reads " << ink.ink.name().toStdString();
    }
  }
  // The recording is kept and its camera let go for the next screen.
  page->tapShutter();
  ASSERT_TRUE(clickWhenShown("Save"));
  ASSERT_TRUE(waitUntil([&] { return result.done; }, std::chrono::seconds(20)));
  if (result.answer) testing::run(RecordingFolder::remove(result.answer->path));
  ASSERT_TRUE(waitUntil([&] { return window->top() != page; }));
}

}  // namespace
}  // namespace kelvo
