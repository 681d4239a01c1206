/*
 * Drives the capture screen through the hand-over as a user would, with shutter taps and clicks on
 * Save, and checks what reaches the camera roll, the disk and the banner. The fixture gives each
 * test a new store, settings, roll, window and hand-over, over one camera service shared by the
 * whole run and emptied folders. The camera, the recorder and the filing work asynchronously, so
 * the tests poll for a state before each step that depends on it. The last test opens no screen
 * and calls the review of an edited photo directly.
 */
#include "services/camera_enums.h"
#include "services/camera_roll.h"
#include "services/camera_settings.h"
#include "services/recording_folder.h"
#include "services/recording_lock.h"
#include "services/recording_pieces.h"
#include "ui/capture_hand_over.h"
#include "ui/photo_review.h"
#include "ui/windows_camera_page.h"

#include "engine_binding.h"
#include "kit_window.h"
#include "make_camera_service.h"
#include "media_fixture.h"
#include "messages/notification_bar.h"
#include "preferences.h"
#include "test_support.h"
#include "banner_log.h"
#include "running_recording.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

using testing::run;
using testing::shownButton;
using testing::waitUntil;

// Made on the first call and released from its owner, so the service outlives every fixture: a
// screen may still be disposing its camera after its window is gone.
CameraService* realCameras() {
  static CameraService* cameras = camera::makeCameraService().release();
  return cameras;
}

class CaptureHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KELVO_CAMERA_SYNTHETIC", "1");
    EngineBinding::setServiceForTesting(CameraService::kRegistrarName, realCameras());
    // Set on the shared instance, not on the fixture's own settings made below. With this choice a
    // photo is saved without a button being pressed, which the photo test relies on.
    CameraSettings::instance().setAfterPhoto(AfterPhoto::saveAnother);
    // The camera folder and the recordings hold only what this test takes.
    // The camera folder is in Documents while the home has no Pictures
    // folder, and in Pictures once a test has made one.
    for (const char* folder : {"/Pictures/Kelvo Norra", "/Documents/Kelvo Norra"})
      QDir(testing::homeFolder() + QLatin1String(folder)).removeRecursively();
    QDir(RecordingSession::root()).removeRecursively();
    store = std::make_unique<Preferences>(scratch.file("preferences.json"));
    settings = std::make_unique<CameraSettings>(*store);
    roll = std::make_unique<CameraRoll>(*store, *settings, scratch.file("support"));
    run(roll->load());
    window = std::make_unique<testing::KitWindow>();
    // The edit hook takes the editor's place: it passes the bytes unchanged to keep, waits for
    // that to finish and answers the same bytes. An edited photo therefore has the original's
    // content under another path.
    handOver = std::make_unique<CaptureHandOver>(
        window->page(), *roll,
        CaptureHandOver::Hooks{.added = [this](CameraItem item) { return note(item); },
                               .editPhoto = [](QWidget*, QByteArray bytes, PhotoEditorConfigs, std::optional<QString>,
                                               PhotoEditHooks::Keep keep) -> QCoro::Task<std::optional<QByteArray>> {
                                 auto keeping = keep(bytes);
                                 co_await std::move(keeping);
                                 co_return bytes;
                               }});
  }
  void TearDown() override {
    window.reset();
    // The condition never holds, so this runs events for 300 ms, giving the screen that just went
    // time to let its camera go before the service is unregistered.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    run(roll->idle());
    EngineBinding::setServiceForTesting(CameraService::kRegistrarName, nullptr);
    qunsetenv("KELVO_CAMERA_SYNTHETIC");
  }

  // The capture's task is dropped; tests follow the page and the roll instead. The page must be on
  // top as soon as capture() returns, because it is read straight away. The checks are EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  WindowsCameraPage* openScreen() {
    (void)handOver->capture();
    auto* page = qobject_cast<WindowsCameraPage*>(window->top());
    EXPECT_NE(page, nullptr);
    if (page) {
      EXPECT_TRUE(waitUntil([&] { return page->cameraOpen(); }));
    }
    return page;
  }

  QCoro::Task<void> note(CameraItem item) {
    added.push_back(item.path());
    co_return;
  }

  QStringList rollPaths() const {
    QStringList paths;
    for (const CameraItem& item : *roll->items()) paths << item.path();
    return paths;
  }

  // Members are destroyed in reverse order, so this folder goes last, after the store and the roll
  // whose files lie in it.
  testing::ScratchFolder scratch;
  // A stopped recording is judged through FFmpeg before it is kept.
  testing::CountingRunner runner;
  std::unique_ptr<Preferences> store;
  std::unique_ptr<CameraSettings> settings;
  std::unique_ptr<CameraRoll> roll;
  std::unique_ptr<testing::KitWindow> window;
  std::unique_ptr<CaptureHandOver> handOver;
  QStringList added;
};

TEST_F(CaptureHandOverTest, APhotoTakenIsInTheRollAndAKeptVideoToo) {
  WindowsCameraPage* page = openScreen();
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return roll->items()->size() == 1 && !page->review(); }));
  const CameraItem photo = roll->items()->front();
  EXPECT_EQ(photo.kind(), CameraKind::photo);
  EXPECT_EQ(photo.mime(), "image/jpeg");
  EXPECT_TRUE(QFileInfo(photo.path()).isFile());
  EXPECT_EQ(added, QStringList{photo.path()});

  page->setMode(true);
  ASSERT_TRUE(waitUntil([&] { return page->cameraOpen() && page->videoMode(); }));
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  // Waits until part of the recording plays: a stop before that would report a recording with
  // nothing playable instead of offering it to the roll.
  ASSERT_FALSE(testing::pieceThatPlays().isEmpty());
  page->tapShutter();
  ASSERT_TRUE(waitUntil([] { return shownButton("Save", true) != nullptr; }));
  QTest::mouseClick(shownButton("Save", true), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return roll->items()->size() == 2; }, std::chrono::seconds(20)));
  // New items go to the front, so the video now stands before the photo.
  EXPECT_EQ(roll->items()->front().kind(), CameraKind::video);
  // One entry left on the window's stack means the capture screen closed itself once the video was
  // kept.
  EXPECT_EQ(window->depth(), 1u);
}

// A video the roll cannot take (no folder can hold its copy) stays in its
// recording folder, whole, and is let go, so the next start's recovery can
// file it; the screen says it is kept.
TEST_F(CaptureHandOverTest, AVideoTheRollCannotTakeStaysInItsFolderForTheNextStart) {
  WindowsCameraPage* page = openScreen();
  page->setMode(true);
  ASSERT_TRUE(waitUntil([&] { return page->cameraOpen() && page->videoMode(); }));
  page->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
  // Recorded until its piece holds enough to be cut short by the limit.
  QString piece;
  // Searches again at each poll, since the file appears only once the recorder has made it. SetUp
  // emptied this root, so an .mp4 found here belongs to this test.
  ASSERT_TRUE(waitUntil([&] {
    for (QDirIterator it(RecordingSession::root(), {QStringLiteral("*.mp4")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
      piece = it.next();
    return !piece.isEmpty() && QFileInfo(piece).size() > 64 * 1024;
  }, std::chrono::seconds(20))) << "the recording wrote too little";
  page->tapShutter();
  ASSERT_TRUE(waitUntil([] { return shownButton("Save", true) != nullptr; }));
  // Measured while the dialog is open and the recording still runs, so the file may yet grow; the
  // later check is therefore "at least this size".
  const qint64 size = QFileInfo(piece).size();
  const std::size_t listed = roll->items()->size();
  // Files where the camera folder and its fallback go: the roll cannot keep
  // a copy anywhere (the recorder, writing elsewhere, is not touched).
  const QStringList blocked{testing::homeFolder() + QStringLiteral("/Pictures/Kelvo Norra"),
                            testing::homeFolder() + QStringLiteral("/Documents/Kelvo Norra")};
  // A plain file at the folder's path keeps a folder from being made there. The parent is created
  // first because opening a file does not create missing directories.
  for (const QString& folder : blocked) {
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  QTest::mouseClick(shownButton("Save", true), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([] {
    return kelvo::testing::lastBanner().value_or(QString()).startsWith(
        QStringLiteral("The recording is kept and will be filed at the next start: "));
  }, std::chrono::seconds(30))) << kelvo::testing::lastBanner().value_or(QStringLiteral("no message")).toStdString();
  // SetUp's removeRecursively clears folders but not a plain file at that path, so blockers left
  // here would also block later tests.
  for (const QString& folder : blocked) QFile::remove(folder);
  EXPECT_EQ(roll->items()->size(), listed) << "the refused video was listed";
  EXPECT_GE(QFileInfo(piece).size(), size) << "the video was not kept whole in its folder";
  // Taking the lock gives null while another holder has it, so a lock here proves the hand-over
  // let the folder go.
  std::unique_ptr<RecordingLock> lock = RecordingLock::take(QFileInfo(piece).absolutePath());
  EXPECT_NE(lock, nullptr) << "the refused video is still held: the next start could not file it";
  lock.reset();
  run(RecordingFolder::remove(piece));
}

TEST_F(CaptureHandOverTest, EditingReviewsTheEditedCopyAndAnUnreadablePhotoSaysSo) {
  const QString original = scratch.file("photo.jpg");
  QFile file(original);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("jpeg bytes");
  // Closing flushes the buffered bytes to disk before the review reads the file by its path.
  file.close();
  const std::optional<CapturedFile> edited = run(handOver->reviewEdit(window->page(), {original, "image/jpeg"}));
  ASSERT_TRUE(edited);
  EXPECT_NE(edited->path, original);
  EXPECT_EQ(edited->mimeType, "image/jpeg");
  QFile copy(edited->path);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), "jpeg bytes");

  EXPECT_FALSE(run(handOver->reviewEdit(window->page(), {scratch.file("gone.jpg"), "image/jpeg"})));
  EXPECT_EQ(kelvo::testing::lastBanner(), QStringLiteral("Could not open the photo: The photo is gone."));
}

}  // namespace
}  // namespace kelvo
