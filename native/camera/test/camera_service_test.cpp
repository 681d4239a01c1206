/*
 * Tests the camera service through its public calls, with a synthetic camera that an environment
 * variable switches on and whose value selects a fault. Most tests open a camera, act on it and
 * dispose of it, then check the result with separate readers: QImageReader and libexif for photos,
 * ffprobe for recordings. Photos and recordings go to the temporary folder, which some tests
 * redirect through TMPDIR.
 */
#include "camera_preview.h"
#include "camera_probe.h"
#include "make_camera_service.h"

#include "disk_conditions.h"
#include "test_support.h"

#include "kelvo/engine/disk_full.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTest>

#include "exif_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kelvo {
namespace {

using testing::durationOf;
using testing::probeMedia;
using testing::run;
using testing::streamOf;
using testing::waitUntil;

// The synthetic camera's full size at the very-high preset, and its preview.
constexpr QSize kFullSize{1920, 1080};
constexpr QSize kPreviewSize{1280, 720};

// GoogleTest builds a new fixture for each test, so ids and open devices do not carry over from
// one service to the next. TearDown removes the variable, so a value set by one test does not
// reach another.
class CameraServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("KELVO_CAMERA_SYNTHETIC", "1"); }
  void TearDown() override { qunsetenv("KELVO_CAMERA_SYNTHETIC"); }

  CameraDescription synthetic() {
    QList<CameraDescription> cameras = run(service->availableCameras());
    EXPECT_EQ(cameras.size(), 1);
    // The size check does not stop the test; value(0) answers an empty description for an empty
    // list where first() would fail.
    return cameras.value(0);
  }

  // Creates and initialises the synthetic camera; answers its id once the
  // initialised event came, with the event's size in `preview`.
  int open(bool sound, QSize* preview = nullptr) {
    const int id = run(service->createCamera(synthetic(), ResolutionPreset::veryHigh, sound));
    // A default QSize is invalid, so isValid below tells that the event came.
    QSize size;
    // Ends the connection when open returns. It is declared after id and size and therefore
    // destroyed before them, so the handler cannot run on dead variables.
    QObject context;
    // Connected before the initialisation starts, so the event cannot be missed.
    QObject::connect(service.get(), &CameraService::cameraInitialized, &context,
                     [&](int camera, double width, double height) {
                       if (camera == id) size = QSize(int(width), int(height));
                     });
    run(service->initializeCamera(id));
    EXPECT_TRUE(waitUntil([&] { return size.isValid(); }));
    if (preview) *preview = size;
    return id;
  }

  // Runs the operation and answers the error it threw. Other exceptions pass through and fail the
  // test; an operation that throws nothing is recorded as a failure, and the value returned then
  // serves just to end the function.
  static CameraError errorOf(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const CameraException& error) {
      return error.error();
    }
    ADD_FAILURE() << "no CameraException";
    return CameraError::failed;
  }

  static QStringList recordingsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
  }

  // Made before SetUp runs, so the variable has to be read when the service is used, not when it
  // is made. The tests that change it midway rely on this too.
  std::unique_ptr<CameraService> service = camera::makeCameraService();
};

TEST_F(CameraServiceTest, ListsOnlyTheSyntheticCameraWhenAsked) {
  EXPECT_EQ(synthetic().name, QStringLiteral("Synthetic camera"));
  qunsetenv("KELVO_CAMERA_SYNTHETIC");
  // The machine may have real cameras or none, so the test checks just that the synthetic one is
  // absent.
  for (const CameraDescription& camera : run(service->availableCameras())) {
    EXPECT_NE(camera.name, QStringLiteral("Synthetic camera"));
  }
}

TEST_F(CameraServiceTest, PreviewShowsLivePicturesAndPhotosHaveTheFullSize) {
  QSize previewSize;
  const int id = open(false, &previewSize);
  EXPECT_EQ(previewSize, kPreviewSize);

  std::unique_ptr<QWidget> preview(service->createPreview(id));
  auto* painting = qobject_cast<camera::CameraPreview*>(preview.get());
  ASSERT_NE(painting, nullptr);
  QList<std::int64_t> painted;
  QObject::connect(painting, &camera::CameraPreview::painted, [&](std::int64_t captured) { painted.append(captured); });
  preview->resize(640, 480);
  preview->show();
  // Five paints leave time for the capture time to advance between the first and the last.
  ASSERT_TRUE(waitUntil([&] { return painted.size() >= 5; }));
  EXPECT_LT(painted.first(), painted.last()) << "the preview keeps showing new pictures";
  // Fitted whole: black bars above and below a 640x360 picture.
  const QImage shown = preview->grab().toImage();
  // 1280x720 fitted to a width of 640 is 360 high, which leaves (480 - 360) / 2 = 60 black rows
  // above and below. Row 30 lies in the upper bar, row 240 in the middle of the picture.
  EXPECT_EQ(shown.pixelColor(320, 30), QColor(Qt::black));
  EXPECT_NE(shown.pixelColor(320, 240), QColor(Qt::black));

  const QString first = run(service->takePicture(id));
  const QString second = run(service->takePicture(id));
  // Two photos taken in quick succession must not share a file name.
  EXPECT_NE(first, second);
  for (const QString& photo : {first, second}) {
    QImageReader reader(photo);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), kFullSize) << "a photo has the camera's size, not the preview's";
    // No partly written file may remain beside the finished photo.
    EXPECT_FALSE(QFile::exists(photo + QStringLiteral(".part")));
  }
  // A small EXIF block: taken when (local time, to the second), by which
  // camera, upright.
  QFile file(first);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const testing::Exif exif = testing::exifOf(file.readAll());
  ASSERT_TRUE(exif);
  // Reads one tag as text; a missing tag gives an empty string, which then fails the comparison.
  const auto text = [&](ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(exif->ifd[ifd], tag);
    char value[256] = {};
    return entry ? std::string(exif_entry_get_value(entry, value, sizeof value)) : std::string();
  };
  const QDateTime taken = QDateTime::fromString(QString::fromStdString(text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL)),
                                                QStringLiteral("yyyy:MM:dd HH:mm:ss"));
  ASSERT_TRUE(taken.isValid()) << text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
  // A minute's leeway covers a slow machine, while a time written in another zone would be off by
  // far more.
  EXPECT_LE(std::abs(taken.secsTo(QDateTime::currentDateTime())), 60);
  EXPECT_EQ(text(EXIF_IFD_0, EXIF_TAG_MAKE), "Synthetic");
  EXPECT_EQ(text(EXIF_IFD_0, EXIF_TAG_MODEL), "Synthetic camera");
  EXPECT_EQ(testing::numberTag(exif.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION), 1);

  run(service->dispose(id));
  // After the dispose the preview has no picture, so its middle turns black as well.
  ASSERT_TRUE(waitUntil([&] { return preview->grab().toImage().pixelColor(320, 240) == QColor(Qt::black); }));
  EXPECT_EQ(errorOf([&] { run(service->takePicture(id)); }), CameraError::noSuchCamera);
}

// A photo on a nearly full disk fails with the disk-full sentence and
// leaves no part of itself behind.
TEST_F(CameraServiceTest, APhotoOnANearlyFullDiskSaysTheDiskIsFull) {
  const QString folder = QDir::tempPath() + QStringLiteral("/small");
  // 1 << 20 bytes is a disk of 1 MiB.
  testing::SmallDisk disk(folder, 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  const QByteArray temporary = qgetenv("TMPDIR");
  // Qt takes the temporary folder from TMPDIR on Unix, so the photo lands on the small disk.
  // folder was worked out before this change and keeps its path.
  qputenv("TMPDIR", QFile::encodeName(folder));
  const int id = open(false);
  // Neither 24576 nor 4096 free bytes hold the photo, and the two amounts let the write run out of
  // room at different points.
  for (const qint64 left : {24 * 1024, 4 * 1024}) {
    SCOPED_TRACE(left);
    disk.leaveFree(left);
    try {
      run(service->takePicture(id));
      ADD_FAILURE() << "the photo was taken";
    } catch (const CameraException& error) {
      EXPECT_EQ(error.message(), QString::fromLatin1(kDiskFullSentence));
    }
    // Just the file that uses up the disk's space may remain, so the failed photo has removed what
    // it wrote.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
  }
  run(service->dispose(id));
  qputenv("TMPDIR", temporary);
}

// A recording whose file cannot be begun for want of room says the
// disk-full sentence.
TEST_F(CameraServiceTest, ARecordingThatCannotStartOnAFullDiskSaysTheDiskIsFull) {
  const QString folder = QDir::tempPath() + QStringLiteral("/small");
  testing::SmallDisk disk(folder, 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  // Opened before the disk is filled, so the start of the recording is the step that meets the
  // lack of room.
  const int id = open(false);
  disk.fill();
  try {
    run(service->startVideoRecording(id, folder + QStringLiteral("/recording.mp4")));
    ADD_FAILURE() << "the recording started";
    run(service->stopVideoRecording(id));
  } catch (const CameraException& error) {
    EXPECT_EQ(error.message().toStdString(), kDiskFullSentence);
  }
  run(service->dispose(id));
}

TEST_F(CameraServiceTest, RecordsThreeSecondsOfVideoWithSound) {
  const int id = open(true);
  run(service->startVideoRecording(id));
  QTest::qWait(3000);
  const QString path = run(service->stopVideoRecording(id));
  run(service->dispose(id));

  const QJsonObject probe = probeMedia(path);
  // The leeway covers the time the start and the stop take around the wait of 3 seconds.
  EXPECT_NEAR(durationOf(probe), 3.0, 0.4);
  const QJsonObject video = streamOf(probe, QStringLiteral("video"));
  // The recorder falls back to MPEG-4 when libx264 is not there, so both names are right.
  EXPECT_TRUE(QStringList({"h264", "mpeg4"}).contains(video.value("codec_name").toString()));
  EXPECT_EQ(QSize(video.value("width").toInt(), video.value("height").toInt()), kFullSize);
  // Tagged with the matrix and range its pictures were converted with, so
  // every player shows the same colours.
  EXPECT_EQ(video.value("color_space").toString(), QStringLiteral("smpte170m"));
  // FFprobe's name for the limited range that the recorder sets as AVCOL_RANGE_MPEG.
  EXPECT_EQ(video.value("color_range").toString(), QStringLiteral("tv"));
  const QJsonObject audio = streamOf(probe, QStringLiteral("audio"));
  EXPECT_EQ(audio.value("codec_name").toString(), QStringLiteral("aac"));
  // Checked apart from the file's duration, which the video alone could bring to 3 seconds.
  EXPECT_NEAR(audio.value("duration").toString().toDouble(), 3.0, 0.4);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.contains("moof")) << "written in fragments";
  // The mfro box is 16 bytes long and the last in the file. Its name in the final 16 bytes shows
  // that the trailer was written.
  EXPECT_TRUE(bytes.right(16).contains("mfro")) << "finished with the fragment index";
}

TEST_F(CameraServiceTest, KilledRecordingPlaysUpToItsLastFragment) {
  testing::ScratchFolder folder;
  QProcess recorder;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Gives the child process a temporary folder of its own, so the one recording found there is the
  // child's.
  environment.insert(QStringLiteral("TMPDIR"), folder.path());
  recorder.setProcessEnvironment(environment);
  recorder.start(QStringLiteral(KELVO_CAMERA_RECORDER), QStringList());
  ASSERT_TRUE(recorder.waitForStarted());
  // Also ends when the process stops, so a recorder that fails to start is reported at once by the
  // next check, with its error output.
  ASSERT_TRUE(waitUntil([&] { return recorder.canReadLine() || recorder.state() != QProcess::Running; }));
  ASSERT_EQ(recorder.readLine().trimmed(), QByteArray("recording")) << recorder.readAllStandardError().toStdString();
  // Killed once a second of it is on disk, however fast the machine is.
  double onDisk = 0;
  ASSERT_TRUE(waitUntil([&] {
    const QStringList made = recordingsIn(folder.path());
    // Counts as 0 until there is exactly one file and ffprobe finds a duration in it, so the wait
    // goes on through the first moments.
    onDisk = made.size() == 1 ? durationOf(probeMedia(folder.file(made.first()))) : 0;
    return onDisk >= 1;
  }, std::chrono::seconds(60))) << "the recording did not grow";
  // Ends the process without a chance to clean up, so neither finish nor the trailer runs.
  recorder.kill();
  ASSERT_TRUE(recorder.waitForFinished());

  const QStringList recordings = recordingsIn(folder.path());
  ASSERT_EQ(recordings.size(), 1);
  const QJsonObject probe = probeMedia(folder.file(recordings.first()));
  // At least, not equal: another fragment may reach the disk between the last probe and the kill.
  EXPECT_GE(durationOf(probe), onDisk) << "what was on disk at the kill still plays";
  EXPECT_FALSE(streamOf(probe, QStringLiteral("video")).isEmpty());
  EXPECT_FALSE(streamOf(probe, QStringLiteral("audio")).isEmpty());
}

TEST_F(CameraServiceTest, DisposeFinishesARunningRecording) {
  // The shared temporary folder may hold older recordings, so the new one is found by taking these
  // names away.
  const QStringList before = recordingsIn(QDir::tempPath());
  const int id = open(true);
  QElapsedTimer clock;
  // Started before the recording, so the elapsed time is an upper bound for its length.
  clock.start();
  run(service->startVideoRecording(id));
  QTest::qWait(1500);
  run(service->dispose(id));
  // A busy machine takes longer to stop: the recording holds what was
  // recorded until the dispose, and nothing from before the start.
  const double recordedFor = clock.elapsed() / 1000.0;
  QStringList after = recordingsIn(QDir::tempPath());
  for (const QString& old : before) after.removeAll(old);
  ASSERT_EQ(after.size(), 1);
  const double duration = durationOf(probeMedia(QDir(QDir::tempPath()).filePath(after.first())));
  // The wait of 1.5 seconds less 0.4 for a slow start.
  EXPECT_GE(duration, 1.1);
  EXPECT_LE(duration, recordedFor + 0.3);
}

TEST_F(CameraServiceTest, FailuresAreToldApart) {
  // This service has created no camera yet, so 42 names none. Taking a picture and recording
  // report that, while dispose accepts the unknown id quietly.
  EXPECT_EQ(errorOf([&] { run(service->takePicture(42)); }), CameraError::noSuchCamera);
  EXPECT_EQ(errorOf([&] { run(service->startVideoRecording(42)); }), CameraError::noSuchCamera);
  EXPECT_NO_THROW(run(service->dispose(42)));
  EXPECT_EQ(errorOf([&] {
              run(service->createCamera({QStringLiteral("Gone"), QStringLiteral("/dev/video97")},
                                        ResolutionPreset::veryHigh, false));
            }),
            CameraError::noSuchCamera);

  const int id = run(service->createCamera(synthetic(), ResolutionPreset::veryHigh, false));
  EXPECT_EQ(errorOf([&] { run(service->takePicture(id)); }), CameraError::wrongState) << "not initialised";
  // Creating the camera already claims its device, before the initialisation, so a second creation
  // is refused while the first camera exists.
  EXPECT_EQ(errorOf([&] { run(service->createCamera(synthetic(), ResolutionPreset::veryHigh, false)); }),
            CameraError::cameraBusy);
  run(service->initializeCamera(id));
  EXPECT_EQ(errorOf([&] { run(service->stopVideoRecording(id)); }), CameraError::wrongState) << "not recording";
  run(service->startVideoRecording(id));
  // A refused second start must leave the running recording intact: the stop after it still
  // succeeds.
  EXPECT_EQ(errorOf([&] { run(service->startVideoRecording(id)); }), CameraError::wrongState) << "recording";
  run(service->stopVideoRecording(id));
  run(service->dispose(id));
}

TEST_F(CameraServiceTest, AMicrophoneThatCannotOpenFailsOnlyTheCreationWithSound) {
  // This value keeps the synthetic camera but makes its microphone fail to open.
  qputenv("KELVO_CAMERA_SYNTHETIC", "nomicrophone");
  EXPECT_EQ(errorOf([&] { run(service->createCamera(synthetic(), ResolutionPreset::veryHigh, true)); }),
            CameraError::microphoneUnavailable);
  // Nothing stayed open: the camera opens again at once, without sound.
  const int id = open(false);
  run(service->startVideoRecording(id));
  QTest::qWait(500);
  const QJsonObject probe = probeMedia(run(service->stopVideoRecording(id)));
  EXPECT_FALSE(streamOf(probe, QStringLiteral("video")).isEmpty());
  // A camera created without sound gives a file with no audio stream at all, not a silent one.
  EXPECT_TRUE(streamOf(probe, QStringLiteral("audio")).isEmpty());
  run(service->dispose(id));
}

TEST_F(CameraServiceTest, ACameraThatStopsDeliveringKeepsWhatWasRecorded) {
  // With this value the synthetic camera stops delivering pictures after a while, as if it were
  // pulled out.
  qputenv("KELVO_CAMERA_SYNTHETIC", "unplugs");
  const int id = open(true);
  QString failure;
  QObject context;
  QObject::connect(service.get(), &CameraService::cameraError, &context, [&](int camera, const QString& message) {
    // Waits for the error event of this camera; the message itself is not checked, just that it is
    // not empty.
    if (camera == id) failure = message;
  });
  run(service->startVideoRecording(id));
  ASSERT_TRUE(waitUntil([&] { return !failure.isEmpty(); }));
  // After the loss the id no longer takes pictures, yet the stop below still accepts it and hands
  // over the recording.
  EXPECT_EQ(errorOf([&] { run(service->takePicture(id)); }), CameraError::noSuchCamera);
  const QJsonObject probe = probeMedia(run(service->stopVideoRecording(id)));
  // The two seconds of pictures are kept; the sound runs on until the stop,
  // however long a busy machine takes to get there.
  EXPECT_GE(durationOf(probe), 1.6);
  EXPECT_FALSE(streamOf(probe, QStringLiteral("video")).isEmpty());
  run(service->dispose(id));
}

// The capture screen's quick switch: the next camera is created while the
// last one is still being disposed, and waits for its device.
TEST_F(CameraServiceTest, ACameraBeingDisposedHandsItsDeviceOn) {
  const int first = open(false);
  // QCoro tasks begin when called, so the dispose is already under way here, though nothing has
  // waited for its end.
  QCoro::Task<> disposing = service->dispose(first);
  // Must wait for the device to come free, where a camera that is not being disposed would make it
  // fail with cameraBusy.
  const int second = run(service->createCamera(synthetic(), ResolutionPreset::veryHigh, false));
  EXPECT_NE(first, second);
  run(std::move(disposing));
  run(service->initializeCamera(second));
  // A photo shows that the second camera really has the device, not just an id.
  EXPECT_FALSE(run(service->takePicture(second)).isEmpty());
  run(service->dispose(second));
}

}  // namespace
}  // namespace kelvo
