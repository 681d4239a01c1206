// Editing a track through the sheet and handing it to stand-in editors,
// with real probes of generated files.
#include "ui/media_edit_track_flow.h"

#include "edit_host.h"
#include "edit_tracks.h"
#include "media_fixture.h"

#include "app_folders.h"
#include "dialogs/sheets.h"
#include "services/photo_editor_hooks.h"
#include "services/sound_editor_hooks.h"
#include "services/video_editor_hooks.h"
#include "ui/number_field.h"
#include "ui/track_edit_sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace kelvo::testing;

// Fills the editors' hooks while it lives.
struct StandInEditors {
  // The hooks are static and capture this object, so it has to outlive each editor call made
  // through them.
  StandInEditors() {
    PhotoEditHooks::editPhoto = [this](QWidget*, QByteArray bytes, PhotoEditorConfigs, std::optional<QString> key,
                                       PhotoEditHooks::Keep) -> QCoro::Task<std::optional<QByteArray>> {
      photoIn = bytes;
      draftKey = key;
      std::optional<QByteArray> answer = photoOut;  // co_return moves from what it names
      co_return answer;
    };
    VideoEditHooks::editVideo = [this](QWidget*, QString,
                                       VideoEditHooks::KeepEdited) -> QCoro::Task<std::optional<QString>> {
      // Left unset, the answer is empty, as if the user had closed the editor without keeping
      // anything.
      std::optional<QString> answer = videoOut;
      co_return answer;
    };
    SoundEditHooks::editAudioRecording = [this](QWidget*, QString,
                                                SoundEditHooks::Keep) -> QCoro::Task<std::optional<QString>> {
      std::optional<QString> answer = soundOut;
      co_return answer;
    };
  }
  // Empty hooks mean "no editor here", which the sheet test relies on when it expects a hidden
  // editor button.
  ~StandInEditors() {
    PhotoEditHooks::editPhoto = {};
    VideoEditHooks::editVideo = {};
    SoundEditHooks::editAudioRecording = {};
  }
  QByteArray photoIn;
  // Starts with a text so that a call passing no key can be told from no call at all.
  std::optional<QString> draftKey = QStringLiteral("unset");
  std::optional<QByteArray> photoOut;
  std::optional<QString> videoOut;
  std::optional<QString> soundOut;
};

class TrackFlowTest : public MediaTest {
 protected:
  TrackEditSheet* sheet() {
    TrackEditSheet* found = nullptr;
    // The sheet may come up only after some event handling, so this waits for it. It returns null
    // if none appears in time, and callers must assert on that.
    waitUntil([&] {
      auto* surface = qobject_cast<KelvoSheetSurface*>(host.window.top());
      found = surface != nullptr ? qobject_cast<TrackEditSheet*>(surface->content()) : nullptr;
      return found != nullptr;
    });
    return found;
  }
  StandInPage host;
};

TEST_F(TrackFlowTest, TheSheetsAnswerIsApplied) {
  host.project_.video = track(TrackKind::video, 0, 10);
  TrackRef sound = track(TrackKind::audio, 0, 8);
  sound->volume = 0.5;
  host.project_.audio.push_back(sound);
  auto editing = editTrack(&host, sound);
  TrackEditSheet* shown = sheet();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->editorButton()->isHidden()) << "no sound editor here";
  // setText replaces the whole text in one change, with none of the half-typed states that key
  // clicks produce.
  shown->lengthField()->field()->setText(QStringLiteral("3"));
  shown->startField()->field()->setText(QStringLiteral("1,5"));
  QTest::mouseClick(shown->doneButton(), Qt::LeftButton);
  run(std::move(editing));
  // The new length is stored as trimmedTo, and the start is read with its comma as 1.5.
  EXPECT_EQ(sound->trimmedTo, 3);
  EXPECT_EQ(sound->start, 1.5);
  // The volume is passed on once even though the slider was not moved.
  EXPECT_EQ(host.volumes, std::vector<double>{0.5});
  EXPECT_TRUE(host.unsaved);
  EXPECT_EQ(host.stops, 1);
}

TEST_F(TrackFlowTest, AnEditedPhotoGetsANewFileNamedForItsFormat) {
  StandInEditors editors;
  const QString photo = scratch.file(QStringLiteral("logo.png"));
  // A real picture is needed because its bytes are read from the file and handed to the editor.
  ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=red:s=8x8"),
                      QStringLiteral("-frames:v"), QStringLiteral("1"), photo}));
  host.project_.video = track(TrackKind::video, 0, 10);
  TrackRef overlay = track(TrackKind::video, 2, 3);
  overlay->isStill = true;
  overlay->layer = 1;
  overlay->opacity = 0.5;
  overlay->path = photo;
  host.project_.overlays.push_back(overlay);
  // The bytes open with the JPEG signature although the photo was a PNG. The new file's ending
  // must come from the content, not from the old name.
  editors.photoOut = QByteArray("\xFF\xD8\xFF\xE0 jpeg bytes");

  run(openOwnEditor(&host, overlay));
  EXPECT_FALSE(editors.photoIn.isEmpty());
  EXPECT_EQ(editors.draftKey, std::nullopt) << "no draft key";
  const QFileInfo made(overlay->path);
  EXPECT_EQ(made.path(), QDir(AppFolders::temporary()).path());
  EXPECT_TRUE(made.fileName().startsWith(QStringLiteral("layer_")));
  EXPECT_EQ(made.suffix(), QStringLiteral("jpg"));
  QFile file(overlay->path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), *editors.photoOut);
  // Only the file is exchanged: place, length and opacity stay as they were.
  EXPECT_EQ(overlay->start, 2);
  EXPECT_EQ(overlay->length, 3);
  EXPECT_EQ(overlay->opacity, 0.5);
  EXPECT_TRUE(host.unsaved);
  // The PNG signature takes 8 bytes and the dots fill up to the 12 passed as the length.
  EXPECT_EQ(media_edit_internal::pictureExtension(QByteArray("\x89PNG\r\n\x1a\n....", 12)), QStringLiteral("png"));
}

TEST_F(TrackFlowTest, AnEditedMainVideoTakesItsOwnSoundAlong) {
  StandInEditors editors;
  const QString old = makeClip(QStringLiteral("old.mp4"), {.seconds = 2});
  const QString edited = makeClip(QStringLiteral("edited.mp4"), {.seconds = 1});
  EditProject& project = host.project_;
  project.video = track(TrackKind::video, 0, 2);
  project.video->path = old;
  // This trim is longer than the edited clip's 1 s, so keeping it would reach past the new file's
  // end. It has to be cleared.
  project.video->trimmedTo = 1.5;
  TrackRef own = project.addVideoSound(*project.video);
  TrackRef separate = track(TrackKind::audio, 0, 2);
  // Uses the same file as the main video but is not linked to it, so it must keep the old path
  // when the video's own sound moves on.
  separate->path = old;
  project.audio.push_back(separate);
  editors.videoOut = edited;

  run(openOwnEditor(&host, project.video));
  EXPECT_EQ(project.video->path, edited);
  // The length is measured from the new file, and an encoded clip rarely lasts exactly 1 s, hence
  // the tolerance.
  EXPECT_NEAR(project.video->length, 1, 0.1);
  EXPECT_FALSE(project.video->trimmedTo);
  EXPECT_EQ(own->path, edited);
  EXPECT_EQ(separate->path, old);
  // Just the video is loaded again, while both tracks that changed files are reported, the video
  // first.
  EXPECT_EQ(host.loaded, std::vector<TrackRef>{project.video});
  EXPECT_EQ(host.changedFiles, (std::vector<TrackRef>{project.video, own}));

  // The same file back, or nothing, changes nothing; an unreadable one is said.
  editors.soundOut = separate->path;
  run(openOwnEditor(&host, separate));
  EXPECT_TRUE(host.said.isEmpty());
  QFile text(scratch.file(QStringLiteral("noise.wav")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a sound");
  // Closing writes the buffered text to disk before the file is examined.
  text.close();
  editors.soundOut = text.fileName();
  run(openOwnEditor(&host, separate));
  EXPECT_EQ(host.said, QStringList{QStringLiteral("The edited file could not be read.")});
  // The new file is checked before the track is touched, so a failed read leaves the old path in
  // place.
  EXPECT_EQ(separate->path, old);
}

}  // namespace
}  // namespace kelvo
