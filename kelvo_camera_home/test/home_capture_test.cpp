// The home screen's capture road with the real page and the camera
// service's synthetic camera: what a capture hands back to the roll, the
// recovery of interrupted recordings with its banners, the review's edit,
// and outside text shown as it is.
#include "home_test_support.h"
#include "disk_conditions.h"

#include "services/camera_enums.h"
#include "services/photo_editor_hooks.h"
#include "services/recording_pieces.h"
#include "ui/media_viewer.h"
#include "ui/photo_review.h"
#include "ui/windows_camera_page.h"

#include "controls/control.h"
#include "ffmpeg_job_runner.h"
#include "make_camera_service.h"
#include "messages/notification_bar.h"
#include "banner_log.h"

#include <QDirIterator>
#include <QMap>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace kelvo::testing {
namespace {

CameraService* realCameras() {
  static CameraService* cameras = camera::makeCameraService().release();
  return cameras;
}

FfmpegJobRunner* realRunner() {
  static FfmpegJobRunner* runner = makeFfmpegJobRunner().release();
  return runner;
}

bool makeClip(const QString& out, double seconds) {
  QDir().mkpath(QFileInfo(out).absolutePath());
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=160x120:rate=25:duration=%1").arg(seconds), QStringLiteral("-c:v"),
                QStringLiteral("mpeg4"), out});
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The labels under `root` showing `text` that would read it as rich text.
QStringList richLabelsShowing(const QString& text) {
  QStringList found;
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* label = qobject_cast<QLabel*>(widget);
    if (label && label->text().contains(text) && label->textFormat() != Qt::PlainText)
      found << label->objectName() + QStringLiteral(": ") + label->text();
  }
  return found;
}

class HomeCapture : public HomeTest {
 protected:
  void SetUp() override {
    qputenv("KELVO_CAMERA_SYNTHETIC", "1");
    EngineBinding::setServiceForTesting(CameraService::kRegistrarName, realCameras());
    EngineBinding::setServiceForTesting(FfmpegJobRunner::kRegistrarName, realRunner());
    QDir(RecordingSession::root()).removeRecursively();
  }
  void TearDown() override {
    window.reset();
    waitUntil([] { return false; }, std::chrono::milliseconds(300));  // the cameras go
    PhotoEditHooks::editPhoto = nullptr;
    EngineBinding::setServiceForTesting(CameraService::kRegistrarName, nullptr);
    qunsetenv("KELVO_CAMERA_SYNTHETIC");
  }

  WindowsCameraPage* openCapture(CameraPage& home) {
    QTest::mouseClick(home.captureButton(), Qt::LeftButton);
    WindowsCameraPage* capture = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      capture = qobject_cast<WindowsCameraPage*>(window->top());
      return capture != nullptr && capture->cameraOpen();
    }));
    return capture;
  }

  // Opens the capture screen in video mode and starts recording: the
  // recordings' pieces once the first has grown; none when it did not start.
  QStringList startRecording(CameraPage& home) {
    WindowsCameraPage* capture = openCapture(home);
    if (capture == nullptr) return {};
    capture->setMode(true);
    if (!waitUntil([&] { return capture->cameraOpen() && capture->videoMode(); })) return {};
    capture->tapShutter();
    if (!waitUntil([&] { return capture->recording(); })) return {};
    QStringList pieces;
    for (QDirIterator it(RecordingSession::root(), {QStringLiteral("*.mp4")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
      pieces << it.next();
    if (pieces.isEmpty() || !waitUntil([&] { return QFileInfo(pieces.front()).size() > 0; }, std::chrono::seconds(10)))
      return {};
    return pieces;
  }
};

TEST_F(HomeCapture, ARecordingCutOffByTheWindowClosingIsListedFirst) {
  writePhoto(inCamera(QStringLiteral("older.jpg")));
  CameraPage& home = openPage();
  ASSERT_EQ(items().size(), 1u);
  // While it runs, the recording is the one piece of its own folder.
  const QStringList pieces = startRecording(home);
  ASSERT_EQ(pieces.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(QFileInfo(pieces.front()).absolutePath() + QStringLiteral("/session.json")));
  // Pictures are written a fragment at a time: once the piece has grown
  // past its first write, some of it plays.
  const qint64 first = QFileInfo(pieces.front()).size();
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(pieces.front()).size() > first; }, std::chrono::seconds(10)));

  window.reset();  // the window closes while recording
  ASSERT_TRUE(waitUntil([&] { return items().size() == 2; }, std::chrono::seconds(20)));
  EXPECT_EQ(items().front().kind(), CameraKind::video);
  EXPECT_GT(QFileInfo(items().front().path()).size(), 0);
  EXPECT_TRUE(waitUntil([] { return QDir(RecordingSession::root()).isEmpty(); }));
}

TEST_F(HomeCapture, RecoveredRecordingsAreListedAndTheSecondBannerReplacesTheFirst) {
  const QString folder = RecordingSession::root() + QStringLiteral("/a");
  ASSERT_TRUE(makeClip(folder + QStringLiteral("/part_0001.mp4"), 1.5));
  writeFile(folder + QStringLiteral("/session.json"), R"({"startedAt": "2024-05-03T09:30:00"})");
  CameraPage& home = openPage();
  ASSERT_TRUE(waitUntil([&] { return items().size() == 1; }, std::chrono::seconds(20)));
  EXPECT_EQ(items().front().kind(), CameraKind::video);
  EXPECT_EQ(items().front().takenAt().toLocalTime(), QDateTime(QDate(2024, 5, 3), QTime(9, 30)));
  EXPECT_TRUE(waitUntil([] { return kelvo::testing::lastBanner() == "Recovered a video that was interrupted."; }));
  (void)home;
  window.reset();

  // One more that plays and one that does not play yet: the second banner
  // stands when both are said.
  ASSERT_TRUE(makeClip(RecordingSession::root() + QStringLiteral("/b/part_0001.mp4"), 1.5));
  writeFile(RecordingSession::root() + QStringLiteral("/c/part_0001.mp4"), QByteArray(4096, 'x'));
  openPage();
  ASSERT_TRUE(waitUntil([&] { return items().size() == 2; }, std::chrono::seconds(20)));
  EXPECT_TRUE(waitUntil([] {
    return kelvo::testing::lastBanner() ==
           QStringLiteral("A recording could not be saved: nothing in it plays. It is kept in \"%1\".")
               .arg(RecordingSession::root() + QStringLiteral("/c"));
  })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  EXPECT_TRUE(QFileInfo::exists(RecordingSession::root() + QStringLiteral("/c/part_0001.mp4")));
}

// A folder in the place of a cut-off recording's piece is no piece: the
// start removes the recording's own files around it, keeps it with what
// it holds, and says where.
TEST_F(HomeCapture, AFolderInARecordingPiecesPlaceIsKeptWithWhatItHoldsAndTold) {
  const QString folder = RecordingSession::root() + QStringLiteral("/a");
  writeFile(folder + QStringLiteral("/session.json"), R"({"startedAt": "2024-05-03T09:30:00"})");
  const QString inner = folder + QStringLiteral("/part_0001.mp4/kept.txt");
  writeFile(inner, "the user's words");
  openPage();
  EXPECT_TRUE(waitUntil([&] {
    return kelvo::testing::lastBanner() ==
           QStringLiteral("Something this program did not make was found in a recording's folder. It is kept in \"%1\".")
               .arg(folder);
  }, std::chrono::seconds(20))) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  QFile kept(inner);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("the user's words"));
  EXPECT_TRUE(items().empty());
}

TEST_F(HomeCapture, ARecoveryCutOffAfterTheRollsCopyFilesNothingTwiceAndLeavesNoLeftovers) {
  const QString folder = RecordingSession::root() + QStringLiteral("/a");
  const QString piece = folder + QStringLiteral("/part_0001.mp4");
  ASSERT_TRUE(makeClip(piece, 1.5));
  writeFile(folder + QStringLiteral("/session.json"), R"({"startedAt": "2024-05-03T09:30:00"})");
  // The earlier run's copy is in the camera folder, and so is the ".part"
  // of a copy cut off midway; the piece is still there.
  const QString part = inCamera(QStringLiteral("Kelvo 2024-05-03 09.30.00 (2).mp4.part"));
  writeFile(part, "half");
  const QString copy = inCamera(QStringLiteral("Kelvo 2024-05-03 09.30.00.mp4"));
  ASSERT_TRUE(QFile::copy(piece, copy));
  // Another copy cut off midway (a photo's), and a file of a name that is not the program's.
  const QString other = inCamera(QStringLiteral("Kelvo 2024-05-03 09.31.00.jpg.part"));
  writeFile(other, "half a photo");
  const QString notOurs = inCamera(QStringLiteral("holiday.jpg.part"));
  writeFile(notOurs, "not ours");
  openPage();
  ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(folder); }, std::chrono::seconds(20)));
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items().front().path(), copy);
  EXPECT_FALSE(QFileInfo::exists(part));
  EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(other); }));
  EXPECT_TRUE(QFileInfo::exists(notOurs));
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({QStringLiteral("video_*.mp4")}, QDir::Files).isEmpty());
}

TEST_F(HomeCapture, ARecoveryThatCannotWriteSaysWhyAndKeepsThePiece) {
  const QString folder = RecordingSession::root() + QStringLiteral("/a");
  const QString piece = folder + QStringLiteral("/part_0001.mp4");
  ASSERT_TRUE(makeClip(piece, 1.5));
  writeFile(folder + QStringLiteral("/session.json"), R"({"startedAt": "2024-05-03T09:30:00"})");
  const qint64 size = QFileInfo(piece).size();
  ASSERT_GT(size, 8192);
  {
    FileSizeLimit limit(rlim_t(size / 2));
    openPage();
    const QString target = inCamera(QStringLiteral("Kelvo 2024-05-03 09.30.00.mp4.part"));
    EXPECT_TRUE(waitUntil(
        [&] {
          return kelvo::testing::lastBanner() ==
                 QStringLiteral("A video could not be recovered: Could not write %1: File too large").arg(target);
        },
        std::chrono::seconds(20)))
        << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  }
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(QFileInfo(piece).size(), size);
  EXPECT_TRUE(QDir(cameraFolder()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
}

// Records until a small disk holding the recording folders fills, with
// `free` bytes left when the recorder starts to meet it; the camera folder
// is full too, so the stopped recording stays in its folder. Then a start
// with room again.
class HomeCaptureOnAFullDisk : public HomeCapture, public ::testing::WithParamInterface<qint64> {};

TEST_P(HomeCaptureOnAFullDisk, ARecordingItStoppedIsFiledAtTheNextStartAsFarAsItPlaysOrKeptAndTold) {
  const QString root = RecordingSession::root();
  QString piece;
  QMap<QString, QByteArray> recording;  // the recording's folder as the stop left it
  {
    SmallDisk parts(root, 32 << 20);
    SmallDisk camera(cameraFolder(), 256 << 10);
    if (!parts.mounted() || !camera.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    camera.fill();
    const QStringList pieces = startRecording(openPage());
    ASSERT_EQ(pieces.size(), 1);
    piece = pieces.front();
    parts.leaveFree(GetParam());
    // What plays of it is kept for when there is room; of a recording of
    // which nothing plays yet, the stop says so as the next start does.
    const QString nothingPlays = QStringLiteral("A recording could not be saved: nothing in it plays. It is kept in \"%1\".")
                                     .arg(QFileInfo(piece).absolutePath());
    EXPECT_TRUE(waitUntil(
        [&] {
          return kelvo::testing::lastBanner() == "The disk is full. The recording is kept and will be filed when there is room." ||
                 kelvo::testing::lastBanner() == nothingPlays;
        },
        std::chrono::seconds(60)))
        << kelvo::testing::lastBanner().value_or(QString()).toStdString();
    window.reset();
    for (const QFileInfo& file : QDir(QFileInfo(piece).absolutePath()).entryInfoList(QDir::Files))
      recording[file.fileName()] = testing::readFile(file.filePath());
  }
  // Room again: the folder as it was, on the disk it lies on now.
  ASSERT_TRUE(recording.contains(QStringLiteral("part_0001.mp4")));
  for (auto file = recording.cbegin(); file != recording.cend(); ++file)
    writeFile(QFileInfo(piece).absolutePath() + QLatin1Char('/') + file.key(), file.value());
  const QString kept = QStringLiteral("A recording could not be saved: nothing in it plays. It is kept in \"%1\".")
                           .arg(QFileInfo(piece).absolutePath());
  openPage();
  ASSERT_TRUE(waitUntil([&] { return items().size() == 1 || kelvo::testing::lastBanner() == kept; }, std::chrono::seconds(60)))
      << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  if (items().size() == 1) {
    EXPECT_EQ(items().front().kind(), CameraKind::video);
    EXPECT_TRUE(decodesToItsEnd(items().front().path())) << "the video filed does not decode to its end";
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(piece); }));
  } else {
    EXPECT_EQ(testing::readFile(piece), recording.value(QStringLiteral("part_0001.mp4")));
  }
}

// The small disk holds only the recording folders; the camera folder has
// room: the stop files at once what of the recording plays, judged as the
// next start's recovery judges a piece, and the recording's folder goes.
TEST_P(HomeCaptureOnAFullDisk, ARecordingWhosePartsDiskFillsIsFiledAtTheStopAsFarAsItPlays) {
  SmallDisk parts(RecordingSession::root(), 32 << 20);
  if (!parts.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  kelvo::testing::forgetBanners();
  const QStringList pieces = startRecording(openPage());
  ASSERT_EQ(pieces.size(), 1);
  parts.leaveFree(GetParam());
  const QString nothingPlays = QStringLiteral("A recording could not be saved: nothing in it plays. It is kept in \"%1\".")
                                   .arg(QFileInfo(pieces.front()).absolutePath());
  ASSERT_TRUE(waitUntil([&] { return items().size() == 1 || kelvo::testing::lastBanner() == nothingPlays; },
                        std::chrono::seconds(60)))
      << kelvo::testing::bannersShown().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(kelvo::testing::bannersShown().front().startsWith(QStringLiteral("The recording stopped: ")))
      << kelvo::testing::bannersShown().join(QLatin1Char('\n')).toStdString();
  if (items().size() == 1) {
    EXPECT_EQ(items().front().kind(), CameraKind::video);
    EXPECT_TRUE(decodesToItsEnd(items().front().path())) << "the video filed does not decode to its end";
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(QFileInfo(pieces.front()).absolutePath()); }));
  } else {
    EXPECT_TRUE(QFileInfo(pieces.front()).size() > 0) << "what nothing of plays is kept";
  }
}

INSTANTIATE_TEST_SUITE_P(Free, HomeCaptureOnAFullDisk, ::testing::Values(4 << 10, 24 << 10, 150 << 10));

TEST_F(HomeCapture, WithoutThePhotoEditorTheReviewOffersNoEdit) {
  CameraSettings::instance().setAfterPhoto(AfterPhoto::ask);
  CameraPage& home = openPage();
  WindowsCameraPage* capture = openCapture(home);
  ASSERT_NE(capture, nullptr);
  capture->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return capture->review().has_value(); }));
  EXPECT_FALSE(capture->reviewPanel()->editButton()->isVisibleTo(capture->reviewPanel()));
  QTest::mouseClick(capture->reviewPanel()->discardAnotherButton(), Qt::LeftButton);
  if (QPushButton* discard = buttonOnTop(QStringLiteral("Discard"))) QTest::mouseClick(discard, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !capture->review(); }));
  CameraSettings::instance().setAfterPhoto(AfterPhoto::saveAnother);
}

TEST_F(HomeCapture, WithTheEditorTheReviewOffersEditAndAnUnreadablePhotoSaysSo) {
  CameraSettings::instance().setAfterPhoto(AfterPhoto::ask);
  bool edited = false;
  PhotoEditHooks::editPhoto = [&edited](QWidget*, QByteArray bytes, PhotoEditorConfigs, std::optional<QString>,
                                        PhotoEditHooks::Keep keep) -> QCoro::Task<std::optional<QByteArray>> {
    edited = true;
    if (keep) {
      auto keeping = keep(bytes);
      co_await std::move(keeping);
    }
    co_return bytes;
  };
  CameraPage& home = openPage();
  WindowsCameraPage* capture = openCapture(home);
  ASSERT_NE(capture, nullptr);
  capture->tapShutter();
  ASSERT_TRUE(waitUntil([&] { return capture->review().has_value(); }));
  EXPECT_TRUE(capture->reviewPanel()->editButton()->isVisibleTo(capture->reviewPanel()));
  ASSERT_TRUE(QFile::remove(capture->review()->path));
  QTest::mouseClick(capture->reviewPanel()->editButton(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([] {
    return kelvo::testing::lastBanner() == QStringLiteral("Could not open the photo: The photo is gone.");
  })) << kelvo::testing::lastBanner().value_or(QString()).toStdString();
  EXPECT_FALSE(edited);
  EXPECT_TRUE(capture->review().has_value());  // the review keeps its photo
  CameraSettings::instance().setAfterPhoto(AfterPhoto::saveAnother);
}

TEST_F(HomeCapture, NamesWithTagsShowAsTheyAreOnTheCardInTheBannerAndInTheViewer) {
  const QString tagged = QStringLiteral("<b>x<i>y");  // a name cannot hold "/"
  writePhoto(inCamera(QStringLiteral("plain.jpg")));
  CameraPage& home = openPage();
  ASSERT_EQ(items().size(), 1u);
  // Renamed through the card's Rename.
  QTest::mouseClick(tileOf(home.list()->cards().front(), QStringLiteral("Rename")), Qt::LeftButton);
  QLineEdit* field = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    field = window->top()->findChild<QLineEdit*>();
    return field != nullptr;
  }));
  field->setText(tagged);
  QTest::mouseClick(buttonOnTop(QStringLiteral("Rename")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return items().front().name().startsWith(tagged); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(richLabelsShowing(tagged).isEmpty()) << richLabelsShowing(tagged).join('\n').toStdString();

  NotificationBar::show(&home, tagged + QStringLiteral(".jpg could not be read"));
  EXPECT_TRUE(richLabelsShowing(tagged).isEmpty()) << richLabelsShowing(tagged).join('\n').toStdString();

  ViewableMedia shown;
  shown.path = items().front().path();
  shown.name = items().front().name();
  shown.details = tagged;
  (void)MediaViewerPage::open(&home, {shown});
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<MediaViewerPage*>(window->top()) != nullptr; }));
  EXPECT_TRUE(richLabelsShowing(tagged).isEmpty()) << richLabelsShowing(tagged).join('\n').toStdString();
  window->navigator->pop();
}

// At the first start the capture screen opens by itself once the home
// screen has shown its first frame, with the camera's picture live in it.
TEST_F(HomeCapture, AtTheFirstStartTheCaptureScreenOpensRightAfterTheFirstFrame) {
  makeRoll();
  window = std::make_unique<KitWindow>([this] { return new CameraPage(QPixmap(), *roll, *settings, *store); },
                                       QSize(900, 800));
  auto* shown = qobject_cast<CameraPage*>(window->page());
  ASSERT_NE(shown, nullptr);
  WindowsCameraPage* capture = nullptr;
  EXPECT_TRUE(waitUntil([&] {
    capture = qobject_cast<WindowsCameraPage*>(window->top());
    return capture != nullptr && capture->cameraOpen();
  })) << "the capture screen did not open with its camera: "
      << kelvo::testing::lastBanner().value_or(QStringLiteral("no message")).toStdString();
  while (window->depth() > 1) window->navigator->pop();
}

}  // namespace
}  // namespace kelvo::testing
