// Probing, slideshows and exports, run by real FFmpeg on generated clips,
// photos and sounds and checked with FFprobe.
#include "services/media_edit_io.h"

#include "media_fixture.h"

#include "app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelvo {
namespace {

using namespace kelvo::testing;

// The exact failure text expected from an export ended through cancel(), whether it was under way
// or not yet started. The comparison is for equality, so a change of wording in the exporter has
// to be made here too.
const QString kStopped = QStringLiteral("Stopped.");

// Makes inputs in the scratch folder and judges results by decoding single pictures of them. The
// helpers that return a value use EXPECT, since ASSERT works only in functions returning void;
// after a failed FFmpeg call they still return, and the test goes on.
class MediaEditIoTest : public MediaTest {
 protected:
  QString makePicture(const QString& name, const QString& colour, const QString& size) {
    // The ending of the name picks the image format: the same call writes a PNG for cover.png and
    // a JPEG for cover.jpg.
    const QString out = scratch.file(name);
    EXPECT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=%1:s=%2").arg(colour, size), QStringLiteral("-frames:v"),
                        QStringLiteral("1"), out}));
    return out;
  }

  // The colour at the middle of the frame shown at `seconds`.
  QColor middleAt(const QString& video, double seconds) {
    // The counter gives every sample its own file, so a test can look at several times of one
    // video without one still replacing another.
    const QString still = scratch.file(QStringLiteral("still-%1.png").arg(stills_++));
    // Placed before -i, -ss seeks in the input, so the single picture written is the first from
    // that time on.
    EXPECT_TRUE(ffmpeg({QStringLiteral("-ss"), QString::number(seconds), QStringLiteral("-i"), video,
                        QStringLiteral("-frames:v"), QStringLiteral("1"), still}));
    const QImage image(still);
    // An unreadable still gives an invalid colour whose parts read as 0, so it never counts as
    // red.
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
  }

  // The mean brightness (0..255) of the frame shown at `seconds`.
  double brightnessAt(const QString& video, double seconds) {
    // Raw grey has no header and one byte per pixel: a 64 x 64 picture is 4096 bytes, and their
    // mean is the brightness.
    const QString grey = scratch.file(QStringLiteral("grey-%1.raw").arg(stills_++));
    EXPECT_TRUE(ffmpeg({QStringLiteral("-ss"), QString::number(seconds, 'f', 3), QStringLiteral("-i"), video,
                        QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("gray"), grey}));
    QFile file(grey);
    // -1 lies outside 0..255, so a missing or empty sample can't be taken for a black picture.
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return -1;
    double sum = 0;
    // char may be signed, in which case bytes above 127 would count as negative without the cast.
    for (const char byte : bytes) sum += static_cast<unsigned char>(byte);
    return sum / double(bytes.size());
  }

  // A 10 s H.264 video with its sound, at 30 pictures a second for 5 s and
  // 20 after, as a phone records one as the light fades; each picture is
  // brighter than the one before.
  QString makeVariableRateClip(const QString& name) {
    const QString out = scratch.file(name);
    // The source runs at 60 a second and select thins it: every second picture before 5 s gives
    // 30, every third after gives 20. Luma is 16 + 20 * T, so 6 s has 136 and the end stays near
    // 216, which makes brightness a clock. The backslashes keep the commas inside the expression
    // from splitting the filter chain, and vfr keeps the uneven times instead of filling them up.
    EXPECT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=black:s=64x64:r=60:d=10,geq=lum='16+20*T':cb=128:cr=128,"
                                       "select='if(lt(t\\,5)\\,not(mod(n\\,2))\\,not(mod(n\\,3)))'"),
                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=44100:duration=10"), QStringLiteral("-fps_mode"),
                        QStringLiteral("vfr"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), out}));
    return out;
  }

  // Builds a track from what the caller claims, without looking at the file. That lets tests state
  // a length of 1e9 s for a 1 s clip, or a path that is no media at all; fields not passed keep
  // their defaults.
  static TrackRef trackOf(TrackKind kind, const QString& path, double start, double length, bool still = false) {
    auto made = std::make_shared<EditTrack>();
    made->kind = kind;
    made->path = path;
    made->name = QFileInfo(path).baseName();
    made->start = start;
    made->length = length;
    made->isStill = still;
    return made;
  }

  // The export folders in the temporary folder.
  static QStringList exportFolders() {
    // Tests compare this list before and after an export: one more folder for a success, the same
    // list for a failure or a stop.
    return QDir(AppFolders::temporary()).entryList({QStringLiteral("edit_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  }

  // Shared by middleAt() and brightnessAt(), and only ever counted up.
  int stills_ = 0;
};

// The margins leave room for the small shifts that encoding and colour conversion bring, while
// grey, white, black and green still fail.
bool isRed(const QColor& colour) { return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60; }

// An MP3 with a cover holds a video stream as far as FFmpeg is concerned, yet it has to be probed
// as sound only. What can't be probed comes back as an empty optional, for a text file and a
// missing file alike.
TEST_F(MediaEditIoTest, ProbeTellsPicturesFromCoverArt) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"));
  const QString cover = makePicture(QStringLiteral("cover.png"), QStringLiteral("blue"), QStringLiteral("32x32"));
  const QString tone = makeTone(QStringLiteral("tone.mp3"), 1, 440);
  const QString song = scratch.file(QStringLiteral("song.mp3"));
  // Both inputs are mapped whole: the sound is copied, the picture becomes a PNG stream, and the
  // attached_pic disposition is what marks that stream as a cover.
  ASSERT_TRUE(ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-i"), cover, QStringLiteral("-map"),
                      QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c:a"),
                      QStringLiteral("copy"), QStringLiteral("-c:v"), QStringLiteral("png"),
                      QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"), song}));
  QFile text(scratch.file(QStringLiteral("notes.txt")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not media");
  text.close();

  const std::optional<MediaProbe> video = run(probeMedia(clip));
  ASSERT_TRUE(video);
  EXPECT_NEAR(video->duration, 1, 0.1);
  EXPECT_TRUE(video->hasVideo);
  EXPECT_TRUE(video->hasAudio);
  const std::optional<MediaProbe> sound = run(probeMedia(song));
  ASSERT_TRUE(sound);
  EXPECT_FALSE(sound->hasVideo);
  EXPECT_TRUE(sound->hasAudio);
  EXPECT_FALSE(run(probeMedia(text.fileName())));
  EXPECT_FALSE(run(probeMedia(scratch.file(QStringLiteral("missing.mp4")))));
}

// A picture stream is a cover when FFprobe marks it attached to the file,
// whatever its codec: an MJPEG or PNG stream can be the whole video.
TEST_F(MediaEditIoTest, ACoverIsWhatTheFileMarksAsOneWhateverItsCodec) {
  const QString cover = makePicture(QStringLiteral("cover.jpg"), QStringLiteral("blue"), QStringLiteral("32x32"));
  const QString tone = makeTone(QStringLiteral("tone.mp3"), 2, 440);
  const QString aac = scratch.file(QStringLiteral("tone.m4a"));
  ASSERT_TRUE(ffmpeg({QStringLiteral("-i"), tone, QStringLiteral("-c:a"), QStringLiteral("aac"), aac}));
  // Makes a file whose moving pictures are stored in an image codec, with or without sound.
  const auto video = [&](const QString& name, const QString& codec, bool sound) {
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=160x120:rate=25:duration=4")};
    // FFmpeg reads its arguments by position: the sine input has to be listed before the codec
    // options, which belong to the output file.
    if (sound) arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                         << QStringLiteral("sine=duration=4") << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le");
    arguments << QStringLiteral("-c:v") << codec << scratch.file(name);
    EXPECT_TRUE(ffmpeg(arguments));
    return scratch.file(name);
  };
  // Adds the picture to a sound file as an attached cover. The same MJPEG codec serves here and in
  // the camera clips, so codec alone can't tell the two apart.
  const auto withCover = [&](const QString& sound, const QString& name, const QString& codec) {
    EXPECT_TRUE(ffmpeg({QStringLiteral("-i"), sound, QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0"),
                        QStringLiteral("-map"), QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("copy"),
                        QStringLiteral("-c:v"), codec, QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"),
                        scratch.file(name)}));
    return scratch.file(name);
  };
  // The files are made while this table is filled. The three clips must count as video, though the
  // pictures are MJPEG or PNG; the two songs must not, though each carries an MJPEG stream.
  const struct {
    QString path;
    bool hasVideo;
    bool hasAudio;
  } cases[] = {
      {video(QStringLiteral("camera.avi"), QStringLiteral("mjpeg"), true), true, true},
      {video(QStringLiteral("silent.avi"), QStringLiteral("mjpeg"), false), true, false},
      {video(QStringLiteral("frames.mov"), QStringLiteral("png"), false), true, false},
      {withCover(tone, QStringLiteral("song.mp3"), QStringLiteral("mjpeg")), false, true},
      {withCover(aac, QStringLiteral("song.m4a"), QStringLiteral("mjpeg")), false, true},
  };
  for (const auto& c : cases) {
    // Names the file in a failure message, as every row runs through the same lines.
    SCOPED_TRACE(QFileInfo(c.path).fileName().toStdString());
    const std::optional<MediaProbe> probe = run(probeMedia(c.path));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->hasVideo, c.hasVideo);
    EXPECT_EQ(probe->hasAudio, c.hasAudio);
  }
}

TEST_F(MediaEditIoTest, AProbedNameIsAFileNeverAProtocol) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  // Shows that the clip itself can be probed, so the refusal below comes from the form of the name
  // and not from the file.
  ASSERT_TRUE(run(probeMedia(clip)));
  // Read as a protocol, this name would join the clip to itself.
  EXPECT_FALSE(run(probeMedia(QStringLiteral("concat:") + clip + QLatin1Char('|') + clip)));
}

// The check goes by what a file holds and not by where it lies or what it is called. Entries that
// are no usable media are dropped, and the claimed lengths of the rest are brought down to what
// the probe measures, except for stills.
TEST_F(MediaEditIoTest, AStoredProjectKeepsMediaWhereverItLiesBoundedByTheirOwnLengths) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  const QString picture = makePicture(QStringLiteral("dot.png"), QStringLiteral("red"), QStringLiteral("32x32"));
  const QString notes = scratch.file(QStringLiteral("notes.mp4"));
  {
    // The name ends like a video while the content is plain text, so judging by the ending would
    // wrongly keep it.
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video at all");
  }
  // A clip on another drive: outside the home, the temporary and the
  // standard folders.
  QTemporaryDir drive(QStringLiteral("/var/tmp/kelvo-drive-XXXXXX"));
  ASSERT_TRUE(drive.isValid());
  // A precondition of the test: if the folder counted as one of the app's own, keeping the clip in
  // it would prove nothing about other drives.
  ASSERT_FALSE(AppFolders::holdsOwnFile(drive.path()));
  const QString away = drive.filePath(QStringLiteral("far clip.mp4"));
  ASSERT_TRUE(QFile::copy(clip, away));
  // A link in the user's folder to a file that is no media.
  const QString link = scratch.file(QStringLiteral("passwd.mp4"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), link));
  // A pipe would hold the probe for ever.
  const QString pipe = scratch.file(QStringLiteral("pipe.mp4"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

  EditProject project;
  // The clip lasts 1 s, so both the claimed length and the trim point at 5e8 lie far past its end.
  // The check has to measure the length and drop the trim, which no longer cuts anything.
  project.video = trackOf(TrackKind::video, clip, 0, 1e9);
  project.video->trimmedTo = 5e8;
  // Of these seven sounds only the first and the fifth should survive. The others are a system
  // text file, text named as a video, a link to text, a pipe, and a relative path, which is
  // refused although a clip of that name exists in the scratch folder.
  project.audio = {trackOf(TrackKind::audio, clip, 0, 1e9), trackOf(TrackKind::audio, QStringLiteral("/etc/passwd"), 0, 10),
                   trackOf(TrackKind::audio, notes, 0, 3), trackOf(TrackKind::audio, link, 0, 3),
                   trackOf(TrackKind::audio, away, 0, 1e9), trackOf(TrackKind::audio, pipe, 0, 3),
                   trackOf(TrackKind::audio, QStringLiteral("clip.mp4"), 0, 3)};
  // Claiming to be a still is not enough either: the text file and the endless device both go, and
  // the real picture stays.
  project.overlays = {trackOf(TrackKind::video, picture, 0, 4, true), trackOf(TrackKind::video, notes, 0, 4, true),
                      trackOf(TrackKind::video, QStringLiteral("/dev/zero"), 0, 4, true)};
  const EditProject checked = run(checkStoredProject(project)).project;
  ASSERT_TRUE(checked.video);
  EXPECT_NEAR(checked.video->length, 1.0, 0.1);
  EXPECT_FALSE(checked.video->trimmedTo);
  // The survivors keep their order, so the clip is still first and the one on the other drive
  // second.
  ASSERT_EQ(checked.audio.size(), 2U);
  EXPECT_EQ(checked.audio[0]->path, clip);
  EXPECT_NEAR(checked.audio[0]->length, 1.0, 0.1);
  EXPECT_EQ(checked.audio[1]->path, away);
  EXPECT_NEAR(checked.audio[1]->length, 1.0, 0.1);
  ASSERT_EQ(checked.overlays.size(), 1U);
  EXPECT_EQ(checked.overlays[0]->path, picture);
  EXPECT_EQ(checked.overlays[0]->length, 4);  // a picture's shown length is its own
  // The sounds last about 1 s and the picture 4 s, all from 0, so the whole is about 4 s and
  // nothing of the claimed 1e9 is left.
  EXPECT_LT(checked.savedLength(), 5);

  // The main video follows the same rule as the other tracks: a file that is no media leaves the
  // project without a video, and a clip on another drive is kept.
  project.video->path = QStringLiteral("/etc/passwd");
  EXPECT_FALSE(run(checkStoredProject(project)).project.video);
  project.video->path = away;
  EXPECT_TRUE(run(checkStoredProject(project)).project.video);
}

// A stored project's files are probed side by side: each probe here waits
// until the test lets it go, and all of them are under way at once.
TEST_F(MediaEditIoTest, AStoredProjectsProbesRunSideBySide) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  const QString tone = makeTone(QStringLiteral("tone.m4a"), 1, 440);
  const QString marks = scratch.file(QStringLiteral("probes"));
  ASSERT_TRUE(QDir().mkpath(marks));
  // Stands in for ffprobe. Each run leaves a mark named after its own process number, waits until
  // the file "go" appears, then hands its arguments to the real ffprobe, so the results are
  // genuine.
  FakeFfmpeg held(QStringLiteral("#!/bin/sh\ntouch \"%1/started.$$\"\n"
                                 "while [ ! -e \"%1/go\" ]; do sleep 0.05; done\n"
                                 "exec /usr/bin/ffprobe \"$@\"\n")
                      .arg(marks)
                      .toUtf8(),
                  QStringLiteral("ffprobe"));
  // Three tracks but only two files: the clip serves as both video and sound, and a probe is
  // expected for each track.
  EditProject project;
  project.video = trackOf(TrackKind::video, clip, 0, 1);
  project.audio = {trackOf(TrackKind::audio, clip, 0, 1), trackOf(TrackKind::audio, tone, 0, 1)};
  // Nothing waits on this result until after the marks are counted, so the call itself has to get
  // the probes going.
  auto checking = checkStoredProject(project);
  const auto started = [&] { return QDir(marks).entryList({QStringLiteral("started.*")}, QDir::Files).size(); };
  // Run one after another, the first probe would wait for "go" and the count would stay at 1. This
  // is an EXPECT so that a failure still goes on to create "go" and lets the waiting scripts end.
  EXPECT_TRUE(waitUntil([&] { return started() == 3; })) << started() << " of the 3 probes run together";
  QFile go(marks + QStringLiteral("/go"));
  ASSERT_TRUE(go.open(QIODevice::WriteOnly));
  go.close();
  const StoredProjectCheck checked = run(std::move(checking));
  // A delayed probe is still a good one: all three tracks must come through, with none reported as
  // unprobed.
  EXPECT_TRUE(checked.unprobed.empty());
  ASSERT_TRUE(checked.project.video);
  EXPECT_EQ(checked.project.audio.size(), 2u);
}

// Extensions, start times and the shown lengths of stills can't be measured from a file, so the
// check has to limit them by itself. Values inside the limits must come back unchanged, or merely
// opening a project would alter it.
TEST_F(MediaEditIoTest, AStoredProjectsOwnLengthsStayWithinWhatTheEditorCouldSet) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1});
  const QString picture = makePicture(QStringLiteral("dot.png"), QStringLiteral("red"), QStringLiteral("32x32"));
  EditProject project;
  project.video = trackOf(TrackKind::video, clip, 0, 1);
  project.video->extendedTo = 1e9;  // would pad the export for ever
  // The length is honest here and the start is not: 1 s of sound placed 1e9 s along would stretch
  // the project just as much.
  project.audio = {trackOf(TrackKind::audio, clip, 1e9, 1)};
  project.overlays = {trackOf(TrackKind::video, picture, 0, 1e9, true)};
  const EditProject checked = run(checkStoredProject(project)).project;
  ASSERT_TRUE(checked.video);
  ASSERT_EQ(checked.audio.size(), 1U);
  ASSERT_EQ(checked.overlays.size(), 1U);
  // This is where the sound's start shows. The span allows one longest play for where a track
  // begins and another for how long it lasts.
  EXPECT_LE(checked.endTime() - checked.origin(), 2 * EditTrack::kLongestPlay);
  EXPECT_EQ(checked.video->extendedTo, EditTrack::kLongestPlay);
  EXPECT_EQ(checked.overlays[0]->length, EditTrack::kLongestPlay);

  // What the controls set stays as it is.
  project = EditProject{};
  // The clip is 1 s long but extended to 90 s, so an extension beyond the file's own end is
  // legitimate and only the upper limit counts.
  project.video = trackOf(TrackKind::video, clip, 0, 1);
  project.video->extendedTo = 90;
  project.overlays = {trackOf(TrackKind::video, picture, 12, 40, true)};
  const EditProject kept = run(checkStoredProject(project)).project;
  ASSERT_TRUE(kept.video);
  EXPECT_EQ(kept.video->extendedTo, 90);
  ASSERT_EQ(kept.overlays.size(), 1U);
  EXPECT_EQ(kept.overlays[0]->start, 12);
  EXPECT_EQ(kept.overlays[0]->length, 40);
}

// A recording written live states no length: the probe measures it, so
// it is added, kept in a stored project and exported like any other.
TEST_F(MediaEditIoTest, AFileThatStatesNoLengthIsMeasuredKeptAndExported) {
  const QString live = makeLiveWebm(QStringLiteral("live.webm"), 3);
  const std::optional<MediaProbe> probe = run(probeMedia(live));
  ASSERT_TRUE(probe) << "it has no length";
  EXPECT_NEAR(probe->duration, 3, 0.1);
  EXPECT_TRUE(probe->hasVideo);
  EXPECT_TRUE(probe->hasAudio);

  EditProject project;
  project.video = trackOf(TrackKind::video, live, 0, probe->duration);
  // Adds the clip's own sound as a track, so the stored project refers to the live recording twice
  // and both have to be kept.
  project.addVideoSound(*project.video);
  const StoredProjectCheck checked = run(checkStoredProject(project));
  ASSERT_TRUE(checked.project.video);
  // Comparing the JSON covers every stored field at once. It also needs the check to measure the
  // same length as the probe above, as the slightest difference would show.
  EXPECT_EQ(checked.project.toJson(), project.toJson());
  EXPECT_TRUE(checked.unprobed.empty());

  // Removes 0.5 s of the 3 s, which leaves the 2.5 s expected below.
  project.cuts = {{1, 1.5}};
  auto exporting = exportProject(project, std::make_shared<MediaExport>(), false, QStringLiteral("live"));
  const QString out = run(std::move(exporting));
  EXPECT_NEAR(secondsOf(out), 2.5, 0.15);
  EXPECT_TRUE(hasAudio(out));
}

// Photos of any shape end up whole in a 1280 x 720 frame: 400 x 100 fills the width as 1280 x 320,
// and 90 x 300 fills the height as 216 x 720. In both, the middle of the frame lies on the photo
// and not on a bar.
TEST_F(MediaEditIoTest, SlideshowFitsPhotosOnBlackBars) {
  const QString wide = makePicture(QStringLiteral("wide.png"), QStringLiteral("red"), QStringLiteral("400x100"));
  const QString tall = makePicture(QStringLiteral("tall.png"), QStringLiteral("green"), QStringLiteral("90x300"));

  const QString single = run(makeSlideshow({{wide, 3}}));
  EXPECT_NEAR(secondsOf(single), 3, 0.1);
  EXPECT_EQ(probeEntry(single, QStringLiteral("stream=width,height"), QStringLiteral("v")),
            QStringLiteral("1280\n720"));
  EXPECT_FALSE(hasAudio(single));

  // The lengths add up to 3 s. The photos change at 1 s and 2.5 s, so 0.5 s shows the wide red one
  // and 1.5 s the tall green one.
  const QString several = run(makeSlideshow({{wide, 1}, {tall, 1.5}, {wide, 0.5}}));
  EXPECT_NEAR(secondsOf(several), 3, 0.15);
  EXPECT_TRUE(isRed(middleAt(several, 0.5)));
  // FFmpeg's "green" is 0, 128, 0 and not full green, hence a threshold of only 100.
  EXPECT_EQ(middleAt(several, 1.5).green() > 100, true);
  EXPECT_LT(middleAt(several, 1.5).red(), 60);
  EXPECT_EQ(probeEntry(several, QStringLiteral("stream=r_frame_rate"), QStringLiteral("v")), QStringLiteral("24/1"));

  // An empty list, a single photo and several photos fail with different messages, so each case is
  // tried on its own.
  EXPECT_EQ(failureOf(makeSlideshow({})), QStringLiteral("No photos to combine."));
  const QString missing = scratch.file(QStringLiteral("missing.png"));
  EXPECT_EQ(failureOf(makeSlideshow({{missing, 1}})), QStringLiteral("Could not create the photo video."));
  EXPECT_EQ(failureOf(makeSlideshow({{wide, 1}, {missing, 1}})), QStringLiteral("Could not create the slideshow."));
}

TEST_F(MediaEditIoTest, AnyPhotoNameMakesASlideshowAndExports) {
  // Names FFmpeg's image reader would take for a numbered sequence or a
  // pattern.
  const QString red = makePicture(QStringLiteral("red.png"), QStringLiteral("red"), QStringLiteral("64x48"));
  const QString green = makePicture(QStringLiteral("green.jpg"), QStringLiteral("green"), QStringLiteral("64x48"));
  for (const char* name : {"party %d.png", "party %03d.png", "50%.jpg", "a[1].jpg"}) {
    SCOPED_TRACE(name);
    const QString photo = scratch.file(QString::fromUtf8(name));
    // A PNG is copied for .png names and a JPEG for .jpg names, so the content fits the ending and
    // only the odd name is under test.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(name).endsWith(QStringLiteral(".png")) ? red : green, photo));
    // The ending also tells which colour to expect, since the PNG is red and the JPEG green.
    const bool isRedPhoto = photo.endsWith(QStringLiteral(".png"));
    const auto looksRight = [&](const QColor& colour) {
      return isRedPhoto ? isRed(colour) : colour.green() > 100 && colour.red() < 60;
    };

    const QString single = run(makeSlideshow({{photo, 1}}));
    EXPECT_TRUE(looksRight(middleAt(single, 0.5)));
    const QString several = run(makeSlideshow({{photo, 1}, {photo, 1}}));
    EXPECT_NEAR(secondsOf(several), 2, 0.15);

    // The photo is both the main picture and an overlay on layer 1, so the export has to open the
    // odd name in both roles.
    EditProject project;
    project.video = trackOf(TrackKind::video, photo, 0, 1, true);
    project.overlays.push_back(trackOf(TrackKind::video, photo, 0, 1, true));
    project.overlays.back()->layer = 1;
    auto exporting = exportProject(project, std::make_shared<MediaExport>(), false, QStringLiteral("named"));
    const QString out = run(std::move(exporting));
    EXPECT_TRUE(looksRight(middleAt(out, 0.5)));
  }
}

TEST_F(MediaEditIoTest, APanoramaAsTheMainPictureFitsTheEncoder) {
  // The encoder takes no side above 8191 pixels.
  struct Case {
    QString size;
    QString shown;
  };
  // Both sides shrink by the same factor to fit 8190, the largest even number within the limit.
  // 9000 x 1000 times 0.91 gives 8190 x 910; 1001 x 9999 times about 0.819 gives 819.9 x 8190,
  // rounded to the even 820.
  for (const Case& each : {Case{QStringLiteral("9000x1000"), QStringLiteral("8190\n910")},
                           Case{QStringLiteral("1001x9999"), QStringLiteral("820\n8190")}}) {
    SCOPED_TRACE(each.size.toStdString());
    const QString panorama = makePicture(QStringLiteral("pano-%1.png").arg(each.size), QStringLiteral("red"), each.size);
    EditProject project;
    project.video = trackOf(TrackKind::video, panorama, 0, 1, true);
    auto exporting = exportProject(project, std::make_shared<MediaExport>(), false, QStringLiteral("panorama"));
    const QString out = run(std::move(exporting));
    EXPECT_EQ(probeEntry(out, QStringLiteral("stream=width,height"), QStringLiteral("v")), each.shown);
    EXPECT_TRUE(isRed(middleAt(out, 0.5)));
  }
}

TEST_F(MediaEditIoTest, AnExportIsTaggedWithTheColoursItHolds) {
  // A clip in BT.709 colours, tagged so, and a photo: each export shows the
  // same colours and says which matrix and range its pictures are in, so
  // that no player has to guess (players guess BT.709 for HD).
  const QString clip = scratch.file(QStringLiteral("hd.mp4"));
  // The scale filter converts the pixels to the BT.709 matrix and the two options after it only
  // write the tags. Both are needed: a tag alone would misdescribe the pixels.
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=red:s=320x180:r=25:d=1"), QStringLiteral("-vf"),
                      QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"),
                      QStringLiteral("-colorspace"), QStringLiteral("bt709"), QStringLiteral("-color_range"),
                      QStringLiteral("tv"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), clip}));
  const QString photo = makePicture(QStringLiteral("red.png"), QStringLiteral("red"), QStringLiteral("1280x720"));
  for (const QString& source : {clip, photo}) {
    SCOPED_TRACE(source.toStdString());
    EditProject project;
    project.video = trackOf(TrackKind::video, source, 0, 1, source == photo);
    auto exporting = exportProject(project, std::make_shared<MediaExport>(), false, QStringLiteral("tagged"));
    const QString out = run(std::move(exporting));
    // Even the BT.709 clip comes out as smpte170m, so its pixels have to be converted as well as
    // tagged; the colour comparison below would catch one without the other.
    EXPECT_EQ(probeEntry(out, QStringLiteral("stream=color_space"), QStringLiteral("v")).trimmed(),
              QStringLiteral("smpte170m"));
    EXPECT_EQ(probeEntry(out, QStringLiteral("stream=color_range"), QStringLiteral("v")).trimmed(),
              QStringLiteral("tv"));
    // The photo holds a single picture at 0, so seeking to 0.5 s in it would find nothing.
    const QColor before = middleAt(source, source == photo ? 0 : 0.5), after = middleAt(out, 0.5);
    // The differences of the three channels are summed. Reading pure red with the wrong one of the
    // two matrices shifts it by more than 20, well over the 12 allowed for rounding and encoding.
    EXPECT_LE(std::abs(before.red() - after.red()) + std::abs(before.green() - after.green()) +
                  std::abs(before.blue() - after.blue()),
              12)
        << before.name().toStdString() << " became " << after.name().toStdString();
  }
}

TEST_F(MediaEditIoTest, ExportLaysOutOverlayAndCutsAtTheSavedLength) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 4});
  const QString red = makePicture(QStringLiteral("red.png"), QStringLiteral("red"), QStringLiteral("64x64"));
  EditProject project;
  project.video = trackOf(TrackKind::video, clip, 0, 4);
  project.addVideoSound(*project.video);
  project.overlays.push_back(trackOf(TrackKind::video, red, 1, 1, true));
  project.overlays.back()->layer = 1;
  // Cuts 0.5 s out of 4 s, so picture and sound should both last 3.5 s. The cut comes after the
  // overlay, which therefore keeps its times.
  project.cuts = {{2.5, 3}};

  // The callback fills this by reference during the export, so it has to live until the run is
  // over.
  std::vector<double> reports;
  const QStringList before = exportFolders();
  auto exporting = exportProject(project, std::make_shared<MediaExport>(), false, QStringLiteral("My/clip: final"),
                                 [&](double fraction) { reports.push_back(fraction); });
  const QString out = run(std::move(exporting));
  // The slash and the colon each become an underscore, so the name can't point into another
  // folder.
  EXPECT_EQ(QFileInfo(out).fileName(), QStringLiteral("My_clip_ final.mp4"));
  EXPECT_TRUE(QFileInfo(out).dir().dirName().startsWith(QStringLiteral("edit_")));
  // A successful export leaves exactly one new folder, the one holding its result.
  EXPECT_EQ(exportFolders().size(), before.size() + 1);

  EXPECT_NEAR(secondsOf(out), project.savedLength(), 0.1);
  EXPECT_NEAR(probeEntry(out, QStringLiteral("stream=duration"), QStringLiteral("a")).toDouble(), 3.5, 0.1);
  // The overlay runs from 1 s to 2 s, so the samples fall before, inside and after it.
  EXPECT_FALSE(isRed(middleAt(out, 0.5)));
  EXPECT_TRUE(isRed(middleAt(out, 1.5)));
  EXPECT_FALSE(isRed(middleAt(out, 2.3)));
  ASSERT_FALSE(reports.empty());
  // The last report must be exactly 1, so a progress bar ends full.
  EXPECT_EQ(reports.back(), 1.0);
  for (double fraction : reports) EXPECT_TRUE(fraction >= 0 && fraction <= 1) << fraction;

  // A second export of the same name neither overwrites nor deletes the first.
  auto again = exportProject(project, std::make_shared<MediaExport>(), false, QStringLiteral("   "));
  const QString second = run(std::move(again));
  EXPECT_TRUE(QFileInfo::exists(out));
  EXPECT_NE(second, out);
  // A name of blanks only cleans to nothing, and the file then takes the name of its own folder,
  // which is unique.
  EXPECT_EQ(QFileInfo(second).completeBaseName(), QFileInfo(second).dir().dirName());
}

// A video whose rate changes on the way keeps its pictures at their own
// times through the cuts: the picture and the sound stay together, and a
// picture after a cut shows where its time less the cuts before it falls.
TEST_F(MediaEditIoTest, AVariableRateVideoStaysInStepWithItsSoundThroughCuts) {
  const QString clip = makeVariableRateClip(QStringLiteral("vfr.mp4"));
  const std::optional<MediaProbe> probe = run(probeMedia(clip));
  ASSERT_TRUE(probe);
  // Each row gives a time of the export and the clip time it must show. With 1 to 4 s cut, 3 s
  // shows 3 + 3 = 6 s. With 6 to 7 s cut as well, 3.5 s lies past both cuts and shows 3.5 + 3 + 1
  // = 7.5 s.
  const struct {
    const char* name;
    std::vector<TrimSection> cuts;
    double shownAt;  // a time of the export after the cuts
    double from;     // the time of the clip it shows
  } cases[] = {
      {"one cut", {{1, 4}}, 3, 6},  // 6 s is in the part at 20 a second
      {"two cuts", {{1, 4}, {6, 7}}, 3.5, 7.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditProject project;
    project.video = trackOf(TrackKind::video, clip, 0, probe->duration);
    project.addVideoSound(*project.video);
    project.cuts = c.cuts;
    auto exporting = exportProject(project, std::make_shared<MediaExport>(), false, QString::fromLatin1(c.name));
    const QString out = run(std::move(exporting));
    const double kept = project.savedLength();
    // The longest a picture lasts in this clip, so neither stream may be off by more than one
    // picture.
    const double frame = 1.0 / 20;
    EXPECT_NEAR(probeEntry(out, QStringLiteral("stream=duration"), QStringLiteral("v")).toDouble(), kept, frame);
    EXPECT_NEAR(probeEntry(out, QStringLiteral("stream=duration"), QStringLiteral("a")).toDouble(), kept, frame);
    // The brightness grows by 1.2 in a picture's time at 20 a second.
    EXPECT_NEAR(brightnessAt(out, c.shownAt), brightnessAt(clip, c.from), 1.2);
  }
}

TEST_F(MediaEditIoTest, WidePixelsAreMadeSquareBeforeTheCropAndTheOverlays) {
  // setsar=2 leaves the 160 x 120 pixels alone and only marks each as twice as wide as it is high.
  const QString wide = makeClip(QStringLiteral("wide.mp4"),
                                {.seconds = 1, .sound = false, .output = {QStringLiteral("-vf"), QStringLiteral("setsar=2")}});
  const QString red = makePicture(QStringLiteral("red.png"), QStringLiteral("red"), QStringLiteral("64x64"));
  EditProject project;
  project.video = trackOf(TrackKind::video, wide, 0, 1);
  project.overlays.push_back(trackOf(TrackKind::video, red, 0, 1, true));
  project.overlays.back()->layer = 1;
  project.crop = CropRect{0, 0, 0.5, 1};
  auto exporting = exportProject(project, std::make_shared<MediaExport>(), false, QStringLiteral("wide"));
  const QString out = run(std::move(exporting));
  // 160 x 120 at 2:1 shows as 320 x 120; its left half is 160 x 120 square pixels.
  EXPECT_EQ(probeEntry(out, QStringLiteral("stream=width,height"), QStringLiteral("v")), QStringLiteral("160\n120"));
  // The square photo fits the height: 120 x 120 in the middle.
  EXPECT_TRUE(isRed(middleAt(out, 0.5)));
}

TEST_F(MediaEditIoTest, ExportMakesAnMp3OfTheSoundsOnly) {
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 2});
  const QString tone = makeTone(QStringLiteral("tone.wav"), 2, 660);
  EditProject project;
  project.video = trackOf(TrackKind::video, clip, 0, 2);
  project.addVideoSound(*project.video);
  // Starts at 1 s and lasts 2 s, so the sound ends at 3 s, after the 2 s video. The MP3 has to run
  // to the end of the last sound.
  project.audio.push_back(trackOf(TrackKind::audio, tone, 1, 2));
  auto exporting = exportProject(project, std::make_shared<MediaExport>(), true, QStringLiteral("song"));
  const QString out = run(std::move(exporting));
  EXPECT_EQ(QFileInfo(out).fileName(), QStringLiteral("song.mp3"));
  // No stream is singled out here, so the answer also shows that the MP3 is the only stream and no
  // picture came along.
  EXPECT_EQ(probeEntry(out, QStringLiteral("stream=codec_name")), QStringLiteral("mp3"));
  EXPECT_NEAR(secondsOf(out), 3, 0.1);
}

TEST_F(MediaEditIoTest, ExportFailuresSayWhyAndLeaveNothing) {
  // Without a video there is nothing to run, and the message names the MP3 export as the other way
  // out.
  EditProject empty;
  EXPECT_EQ(failureOf(exportProject(empty, std::make_shared<MediaExport>(), false, QStringLiteral("x"))),
            QStringLiteral("There is no video to save. Load a video, or save the sound as MP3."));

  QFile text(scratch.file(QStringLiteral("notes.mp4")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a video at all");
  text.close();
  EditProject broken;
  broken.video = trackOf(TrackKind::video, text.fileName(), 0, 3);
  const QStringList before = exportFolders();
  // Has to exist before the export starts in order to catch what it logs.
  CapturedLog log;
  const QString message = failureOf(exportProject(broken, std::make_shared<MediaExport>(), false, QStringLiteral("x")));
  // The text in the brackets comes from FFmpeg and varies, so only the fixed start and end are
  // compared.
  EXPECT_TRUE(message.startsWith(QStringLiteral("Could not make the file. ("))) << message.toStdString();
  EXPECT_TRUE(message.endsWith(QLatin1Char(')')));
  EXPECT_TRUE(log.text().contains(QStringLiteral("media edit: ")));
  // The folder made for the failed export must be gone again, along with anything half written in
  // it.
  EXPECT_EQ(exportFolders(), before);
}

TEST(MediaEditIoNames, LastLogLineAndCleanNames) {
  using media_edit_internal::cleanName;
  using media_edit_internal::exportFailure;
  // With no log line to quote, the brackets are left out altogether; a log of blank lines counts
  // as none.
  EXPECT_EQ(exportFailure(QString()), QStringLiteral("Could not make the file."));
  // Blank lines at the end are passed over and the last line with text is trimmed, so "  broken
  // input  " is what gets quoted.
  EXPECT_EQ(exportFailure(QStringLiteral("a\n  broken input  \n \n\n")),
            QStringLiteral("Could not make the file. (broken input)"));
  EXPECT_EQ(exportFailure(QStringLiteral("\n  \n")), QStringLiteral("Could not make the file."));
  // A full disk is said as such, not as FFmpeg's last line.
  EXPECT_EQ(exportFailure(QStringLiteral("[aac @ 0x1] [error] Error writing: No space left on device\n"
                                         "[error] Error writing trailer of out.mp4: No space left on device\n"
                                         "[info] Conversion failed!\n")),
            QStringLiteral("Could not make the file. The disk is full. Make room on it and try again."));
  // ... and only then: a file's name is no error of FFmpeg's. The line
  // shown goes without its level.
  EXPECT_EQ(exportFailure(QStringLiteral("[info] Input #0, mov, from 'file:/c/No space left on device.mp4':\n"
                                         "[error] Unknown encoder 'x'\n")),
            QStringLiteral("Could not make the file. (Unknown encoder 'x')"));
  // Each of the nine characters that file systems may refuse turns into one underscore, and the
  // blanks at both ends go.
  EXPECT_EQ(cleanName(QStringLiteral(" a\\b/c:d*e?f\"g<h>i|j ")), QStringLiteral("a_b_c_d_e_f_g_h_i_j"));
  EXPECT_EQ(cleanName(QStringLiteral(" \t ")), QString());
  // The path lies directly in the temporary folder and starts with the prefix that exportFolders()
  // looks for.
  const QString fresh = media_edit_internal::fresh(QStringLiteral("mp4"));
  EXPECT_EQ(QFileInfo(fresh).path(), QDir(AppFolders::temporary()).path());
  EXPECT_TRUE(QFileInfo(fresh).fileName().startsWith(QStringLiteral("edit_")));
  // Two calls in a row must differ, or two exports could land on the same path.
  EXPECT_NE(media_edit_internal::fresh(QStringLiteral("mp4")), media_edit_internal::fresh(QStringLiteral("mp4")));
}

TEST_F(MediaEditIoTest, StopEndsASlowExportAndLeavesNothing) {
  const QString big = makePicture(QStringLiteral("big.png"), QStringLiteral("gray"), QStringLiteral("1280x720"));
  EditProject project;
  // A still shown for 600 s makes an export long enough to be stopped while it is still running.
  project.video = trackOf(TrackKind::video, big, 0, 600, true);
  auto control = std::make_shared<MediaExport>();
  const QStringList before = exportFolders();
  bool reported = false;
  auto exporting = exportProject(project, control, false, QStringLiteral("slow"), [&](double) { reported = true; });
  // Waiting for the first progress report makes sure that FFmpeg is really at work, so this covers
  // a stop in mid-run.
  ASSERT_TRUE(waitUntil([&] { return reported; }, std::chrono::seconds(60)));
  EXPECT_TRUE(control->job);
  auto stopping = control->cancel();
  // The cancel is run to its end first; the export itself then reports the stop as its failure,
  // and its folder must be gone.
  run(std::move(stopping));
  EXPECT_EQ(failureOf(std::move(exporting)), kStopped);
  EXPECT_EQ(exportFolders(), before);

  // Stop pressed before the runner started anything.
  auto early = std::make_shared<MediaExport>();
  auto starting = exportProject(project, early, false, QStringLiteral("slow"));
  // Here the cancel follows at once, with no wait for progress. The export must remember it and
  // end in the same way, with the same message and no folder left.
  auto cancelling = early->cancel();
  run(std::move(cancelling));
  EXPECT_EQ(failureOf(std::move(starting)), kStopped);
  EXPECT_EQ(exportFolders(), before);
}

}  // namespace
}  // namespace kelvo
