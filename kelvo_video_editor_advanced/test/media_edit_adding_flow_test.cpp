// Adding media to the project through a stand-in page: real probes and
// slideshows by FFmpeg on generated files, real dialogs on a real window.
#include "ui/media_edit_adding_flow.h"

#include "edit_host.h"
#include "media_fixture.h"

#include "kelvo/file_dialogs/file_dialogs_service.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/dialogs.h"
#include "engine_binding.h"
#include "ui/photo_length_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace kelvo::testing;

// Each test gets a fresh page, so project, selection and noted calls start empty.
class AddingFlowTest : public MediaTest {
 protected:
  QString makePhoto(const QString& name) {
    const QString out = scratch.file(name);
    // A single blue frame of 64 x 48, which is enough for a photo that really decodes.
    EXPECT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=blue:s=64x48"), QStringLiteral("-frames:v"), QStringLiteral("1"), out}));
    return out;
  }
  // Lets the event loop run until a shown button has this text. Gives null when none turns up in
  // time, so callers that go on to click it need it to be there.
  QPushButton* waitForButton(const QString& text) {
    QPushButton* found = nullptr;
    waitUntil([&] { return (found = shownButton(text)) != nullptr; });
    return found;
  }
  StandInPage host;
};

// The sound in the file becomes a track of its own, marked as linked. That link is what lets the
// second half expect it to go when the video is replaced.
TEST_F(AddingFlowTest, AVideoWithSoundBringsItsLinkedSound) {
  const QString clip = makeClip(QStringLiteral("beach.mp4"), {.seconds = 2});
  run(addPath(&host, clip, QStringLiteral("beach.mp4")));
  EditProject& project = host.project_;
  ASSERT_TRUE(project.video);
  ASSERT_EQ(project.audio.size(), 1u);
  EXPECT_EQ(project.audio[0]->name, QStringLiteral("Sound of beach.mp4"));
  EXPECT_TRUE(project.audio[0]->linked);
  EXPECT_NEAR(project.video->length, 2, 0.1);
  EXPECT_EQ(host.selection_.track, project.video);
  // The page is asked to load the video once, and not the sound.
  EXPECT_EQ(host.loaded, std::vector<TrackRef>{project.video});
  EXPECT_TRUE(host.unsaved);
  EXPECT_EQ(host.busyTexts, QStringList{QStringLiteral("Reading beach.mp4…")});
  EXPECT_FALSE(host.busy);

  const QString silent = makeClip(QStringLiteral("silent.mp4"), {.seconds = 1, .sound = false});
  // Replacing a video asks first. The task is kept and awaited only after the click, because
  // waiting for it here would leave nobody to press the button.
  auto replacing = addPath(&host, silent, QStringLiteral("silent.mp4"));
  QTest::mouseClick(waitForButton(QStringLiteral("OK")), Qt::LeftButton);
  run(std::move(replacing));
  EXPECT_EQ(project.video->name, QStringLiteral("silent.mp4"));
  EXPECT_TRUE(project.audio.empty()) << "the old video's sound went with it; the new one has none";
}

// A camera's MJPEG video with its PCM sound is a video, not a sound.
TEST_F(AddingFlowTest, AnMjpegVideoIsAddedAsTheVideoWithItsSound) {
  // Motion JPEG frames are coded like still pictures, so the probe must not take the stream for a
  // cover image and add the file as sound alone.
  const QString clip = makeClip(QStringLiteral("camera.avi"),
                                {.seconds = 4, .output = {QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                                                          QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}});
  run(addPath(&host, clip, QStringLiteral("camera.avi")));
  EditProject& project = host.project_;
  ASSERT_TRUE(project.video);
  EXPECT_EQ(project.video->name, QStringLiteral("camera.avi"));
  EXPECT_NEAR(project.video->length, 4, 0.1);
  ASSERT_EQ(project.audio.size(), 1u);
  EXPECT_TRUE(project.audio[0]->linked);
  EXPECT_FALSE(project.problem(false)) << "it saves as MP4";
}

// The song lasts 3 s and the clip 1 s, so a question has to appear. Choosing to extend stretches
// the picture to the song's 3 s and leaves the clip's file as it is.
TEST_F(AddingFlowTest, ANewVideoAsksAboutASeparateSoundOfAnotherLength) {
  const QString song = makeTone(QStringLiteral("song.wav"), 3, 440);
  run(addPath(&host, song, QStringLiteral("song.wav")));
  ASSERT_EQ(host.project_.audio.size(), 1u);
  EXPECT_FALSE(host.project_.video);

  // Made without sound, so the song is the only sound the new video can be compared with.
  const QString clip = makeClip(QStringLiteral("clip.mp4"), {.seconds = 1, .sound = false});
  auto adding = addPath(&host, clip, QStringLiteral("clip.mp4"));
  QPushButton* extend = waitForButton(QStringLiteral("Extend the video (hold the last frame)"));
  ASSERT_NE(extend, nullptr);
  QTest::mouseClick(extend, Qt::LeftButton);
  run(std::move(adding));
  ASSERT_TRUE(host.project_.video);
  EXPECT_NEAR(*host.project_.video->extendedTo, 3, 0.1);
}

// The name says .mp4 but the content is plain text, so the refusal has to come from reading the
// file. The busy state must be over as well, or the page would stay blocked.
TEST_F(AddingFlowTest, UnreadableFilesAreSaidAndChangeNothing) {
  QFile text(scratch.file(QStringLiteral("notes.mp4")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not media");
  text.close();
  run(addPath(&host, text.fileName(), QStringLiteral("notes.mp4")));
  EXPECT_EQ(host.said, QStringList{QStringLiteral("That is not a video or sound this editor can read.")});
  EXPECT_TRUE(host.project_.isEmpty());
  EXPECT_FALSE(host.busy);
}

TEST_F(AddingFlowTest, PhotosBecomeAStillOrASlideshowOrOverlays) {
  const QString a = makePhoto(QStringLiteral("a.png"));
  const QString b = makePhoto(QStringLiteral("b.png"));
  const QString c = makePhoto(QStringLiteral("c.png"));

  // Three photos into an empty project: a slideshow of 2 s each.
  auto adding = addPhotos(&host, {{QStringLiteral("a.png"), a}, {QStringLiteral("b.png"), b}, {QStringLiteral("c.png"), c}});
  KelvoTextDialog* number = nullptr;
  // The dialog appears only once the flow gets to it, so the test waits until the top of the
  // window is one of the expected type.
  ASSERT_TRUE(waitUntil([&] { return (number = qobject_cast<KelvoTextDialog*>(host.window.top())) != nullptr; }));
  // Two seconds for each of three photos gives the 6 s checked below; the margin allows for
  // rounding to whole frames.
  number->lineField()->setText(QStringLiteral("2"));
  QTest::mouseClick(number->okButton(), Qt::LeftButton);
  run(std::move(adding));
  ASSERT_TRUE(host.project_.video);
  EXPECT_EQ(host.project_.video->name, QStringLiteral("3 photos"));
  // Several photos are made into a video file, so the track counts as a video and not as a still.
  EXPECT_FALSE(host.project_.video->isStill);
  EXPECT_NEAR(host.project_.video->length, 6, 0.15);
  EXPECT_TRUE(host.busyTexts.contains(QStringLiteral("Creating slideshow…")));

  // Two photos over the video, until its end, from the playhead on a new layer.
  host.view_.playhead = 2;
  auto over = addPhotos(&host, {{QStringLiteral("a.png"), a}, {QStringLiteral("b.png"), b}});
  PhotoLengthDialog* length = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (length = qobject_cast<PhotoLengthDialog*>(host.window.top())) != nullptr; }));
  length->untilChoice()->setChecked(true);
  QTest::mouseClick(length->nextButton(), Qt::LeftButton);
  run(std::move(over));
  ASSERT_EQ(host.project_.overlays.size(), 2u);
  // The photos share the time from the playhead to the video's end. With an end at 6 that is (6 -
  // 2) / 2 = 2 s each, so they start at 2 and 4. The real end is used because the slideshow may be
  // slightly off 6.
  const double each = (host.project_.video->end() - 2) / 2;
  EXPECT_DOUBLE_EQ(host.project_.overlays[0]->start, 2);
  EXPECT_DOUBLE_EQ(host.project_.overlays[1]->start, 2 + each);
  EXPECT_EQ(host.project_.overlays[1]->layer, 1);
  // The photo added last is the one left selected.
  EXPECT_EQ(host.selection_.track, host.project_.overlays[1]);
}

// The several-files dialog answering what the user picked.
struct PickedFiles final : FileDialogs {
  // Stands in for the dialog service while the object lives. The destructor takes it out again, so
  // later tests are not left with a pointer to a destroyed object.
  PickedFiles() { EngineBinding::setServiceForTesting(kRegistrarName, static_cast<FileDialogs*>(this)); }
  ~PickedFiles() override { EngineBinding::setServiceForTesting(kRegistrarName, nullptr); }
  // The single-file dialogs answer as if cancelled.
  QCoro::Task<std::optional<QString>> saveLocation(QString) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> openLocation(QString, QStringList) override { co_return std::nullopt; }
  QCoro::Task<QStringList> openLocations(QString title, QStringList filters) override {
    // Title and filters are joined into one string, so a test can check both with one comparison.
    asked.push_back(title + QLatin1Char('|') + filters.join(QLatin1Char(',')));
    QStringList chosen = answer;  // co_return moves from what it names
    co_return chosen;
  }
  QStringList answer;
  QStringList asked;
};

TEST_F(AddingFlowTest, AddPhotoTakesSeveralFilesInTheDialogsOrder) {
  PickedFiles dialogs;
  const QString a = makePhoto(QStringLiteral("a.png"));
  const QString b = makePhoto(QStringLiteral("b.png"));
  // A video has to be there first: into an empty project the photos would become the main track,
  // not overlays.
  run(addPath(&host, makeClip(QStringLiteral("clip.mp4"), {.seconds = 2, .sound = false}), QStringLiteral("clip.mp4")));
  ASSERT_TRUE(host.project_.video);

  // Nothing picked: nothing asked, nothing added.
  run(pickPhotos(&host, QStringLiteral("Open photos")));
  // The dialog was opened once, with the title passed in and the photo filter.
  EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("Open photos|") + photoFilter()});
  EXPECT_TRUE(host.project_.overlays.empty());
  EXPECT_EQ(qobject_cast<PhotoLengthDialog*>(host.window.top()), nullptr);

  // Picked against alphabetical order, so sorting by name anywhere on the way would show up in the
  // checks below.
  dialogs.answer = {b, a};
  auto picking = pickPhotos(&host, QStringLiteral("Open photos"));
  PhotoLengthDialog* length = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (length = qobject_cast<PhotoLengthDialog*>(host.window.top())) != nullptr; }));
  // The dialog's preset choice is accepted as it stands, since only the order matters here.
  QTest::mouseClick(length->nextButton(), Qt::LeftButton);
  run(std::move(picking));
  ASSERT_EQ(host.project_.overlays.size(), 2u);
  EXPECT_EQ(host.project_.overlays[0]->name, QStringLiteral("b.png"));
  EXPECT_EQ(host.project_.overlays[0]->path, b);
  EXPECT_EQ(host.project_.overlays[1]->name, QStringLiteral("a.png"));
  // The order holds in time too: the file picked first is shown first.
  EXPECT_LT(host.project_.overlays[0]->start, host.project_.overlays[1]->start);
}

}  // namespace
}  // namespace kelvo
