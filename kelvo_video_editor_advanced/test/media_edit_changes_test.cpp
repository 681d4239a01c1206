// The page's changes from the track sheet, other editors and the "Save as"
// choice, and the draft kept in the real draft store.
#include "services/media_edit_changes.h"
#include "services/media_edit_draft.h"

#include "edit_tracks.h"
#include "qt_printers.h"
#include "test_support.h"

#include "services/media_drafts.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using kelvo::testing::run;
using kelvo::testing::track;
using kelvo::testing::waitUntil;

TEST(MediaEditChanges, TrackSheetAnswersAreClampedAndApplied) {
  EditProject project;
  project.video = track(TrackKind::video, 1, 10);
  TrackRef own = project.addVideoSound(*project.video);
  TrackRef sound = track(TrackKind::audio, 1, 8);
  project.audio.push_back(sound);

  // The third argument is the project's origin and the fourth a start counted from it, so 1 + 2
  // gives 3. The last one is the level: opacity for a video, volume for a sound.
  applyTrackEdit(project, project.video, 1, 2, std::nullopt, 0.5);
  EXPECT_EQ(project.video->start, 3);
  EXPECT_EQ(own->start, 3) << "the linked sound moves with the video";
  EXPECT_EQ(project.video->opacity, 0.5);

  // Both values lie out of range: the start is held at -3600 from the origin, and the length of
  // 0.1 is raised to 0.2. The level of 1.6 goes to the volume and leaves the opacity at 1.
  applyTrackEdit(project, sound, 1, -5000, 0.1, 1.6);
  EXPECT_EQ(sound->start, 1 - 3600);
  EXPECT_EQ(sound->trimmedTo, 0.2);
  EXPECT_EQ(sound->volume, 1.6);
  EXPECT_EQ(sound->opacity, 1);

  // A length of 8.005 is so near the file's own 8 seconds that it counts as the whole file, so the
  // earlier trim is cleared and no extension is set.
  applyTrackEdit(project, sound, 1, std::nullopt, 8.005, 1);
  EXPECT_FALSE(sound->trimmedTo);
  EXPECT_FALSE(sound->extendedTo);
  EXPECT_EQ(sound->start, 1 - 3600) << "no start given: unchanged";
}

TEST(MediaEditChanges, AnEditedMainVideoTakesItsLinkedSoundAlong) {
  EditProject project;
  project.video = track(TrackKind::video, 0, 10);
  project.video->path = QStringLiteral("/old.mp4");
  project.video->trimmedTo = 6;
  TrackRef own = project.addVideoSound(*project.video);
  // The video is trimmed and its sound extended, so the replacement has to clear both kinds of
  // length change; they were chosen for a file of another length.
  own->extendedTo = 12;
  TrackRef separate = track(TrackKind::audio, 0, 10);
  // It shares the video's old path on purpose: the sounds to update must be found by their link,
  // not by comparing paths.
  separate->path = QStringLiteral("/old.mp4");
  project.audio.push_back(separate);

  replaceTrackFile(project, project.video, QStringLiteral("/new.mp4"), 7);
  EXPECT_EQ(project.video->path, QStringLiteral("/new.mp4"));
  EXPECT_EQ(project.video->length, 7);
  EXPECT_FALSE(project.video->trimmedTo);
  EXPECT_EQ(own->path, QStringLiteral("/new.mp4"));
  EXPECT_EQ(own->length, 7);
  EXPECT_FALSE(own->extendedTo);
  EXPECT_TRUE(own->linked);
  EXPECT_EQ(separate->path, QStringLiteral("/old.mp4")) << "a sound added on its own keeps its file";

  replaceTrackFile(project, own, QStringLiteral("/edited.wav"), 5);
  EXPECT_FALSE(own->linked) << "a sound back from the sound editor is its own";
}

TEST(MediaEditChanges, RemovingTracksAndStartingAgain) {
  EditProject project;
  project.video = track(TrackKind::video, 0, 10);
  TrackRef own = project.addVideoSound(*project.video);
  TrackRef separate = track(TrackKind::audio, 0, 4);
  project.audio.push_back(separate);
  TrackRef low = track(TrackKind::video, 1, 2);
  low->layer = 2;
  TrackRef high = track(TrackKind::video, 1, 2);
  high->layer = 5;
  project.overlays = {low, high};

  // The result lists the tracks that were taken out. With layer 2 gone, layer 5 closes up to 1, so
  // layers have no gaps after a removal.
  EXPECT_EQ(removeTrack(project, low), std::vector<TrackRef>{low});
  EXPECT_EQ(high->layer, 1) << "the layers are renumbered";
  EXPECT_EQ(removeTrack(project, own), std::vector<TrackRef>{own});
  EXPECT_TRUE(project.video) << "removing its sound leaves the video";
  // The first sound was removed above, so the video needs a new one to show that removing the
  // video takes it along.
  own = project.addVideoSound(*project.video);
  EXPECT_EQ(removeTrack(project, project.video).size(), 2u) << "the video and its own sound";
  EXPECT_EQ(project.audio, std::vector<TrackRef>{separate});
  // This sound already left with the video, so asking again finds nothing and returns an empty
  // list.
  EXPECT_TRUE(removeTrack(project, own).empty());

  project.cuts = {{1, 2}};
  project.crop = CropRect{0, 0, 0.5, 0.5};
  // Read before clearing, since putting a fresh EditProject in place of the old one would set the
  // counter back.
  const int ids = project.ids;
  clearProject(project);
  EXPECT_TRUE(project.isEmpty());
  EXPECT_TRUE(project.cuts.empty());
  EXPECT_FALSE(project.crop);
  EXPECT_EQ(project.ids, ids) << "the id counter stays";
}

TEST(MediaEditChanges, SaveChoicesSayWhyAFormatCannotBeSaved) {
  EditProject sounds;
  sounds.audio.push_back(track(TrackKind::audio, 0, 65.2));
  // The list holds the video choice first and MP3 second, and both stay in it when disabled, so
  // the indexes below are fixed.
  std::vector<SaveChoice> choices = saveChoices(sounds);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_FALSE(choices[0].mp3);
  EXPECT_FALSE(choices[0].enabled);
  EXPECT_EQ(choices[0].subtitle, QStringLiteral("There is no video to save. Load a video, or save the sound as MP3."));
  EXPECT_TRUE(choices[1].enabled);
  EXPECT_EQ(choices[1].subtitle, QStringLiteral("The video's sound and the other sounds, mixed"));

  sounds.video = track(TrackKind::video, 0, 65.2);
  // The 65.2 seconds are shown as one minute and 5.2 seconds, and the sound of equal length does
  // not add to them.
  choices = saveChoices(sounds);
  EXPECT_TRUE(choices[0].enabled);
  EXPECT_EQ(choices[0].subtitle, QStringLiteral("About 1:05.2, every sound mixed in"));

  // This leaves 0.1 of 65.2 seconds, too little to count as a result, so both formats are refused
  // with the same reason.
  sounds.cuts = {{0, 65.1}};
  for (const SaveChoice& choice : saveChoices(sounds)) {
    EXPECT_FALSE(choice.enabled);
    EXPECT_EQ(choice.subtitle, QStringLiteral("Everything would be cut out."));
  }
  EXPECT_EQ(suggestedName(QStringLiteral("/tmp/edit_1/My clip.mp4")).fileName, QStringLiteral("My clip.mp4"));
  // The path holds single backslashes, which the literal doubles. The extension is what follows
  // the last dot, so "a.b.mp3" gives "mp3" and not "b.mp3".
  EXPECT_EQ(suggestedName(QStringLiteral("C:\\t\\a.b.mp3")).extension, QStringLiteral("mp3"));
}

class MediaEditDraftTest : public ::testing::Test {
 protected:
  MediaEditDraftTest() {
    // The clip has to exist on disk, because reading a draft checks that its files are still
    // there.
    QFile file(clip);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("clip");
  }
  // The store is shared by the whole process, so a draft left behind would be found by the next
  // test.
  ~MediaEditDraftTest() override { run(MediaDrafts::instance().clear(QStringLiteral("media_editor"), QStringLiteral("project"))); }

  static std::optional<Json> stored() {
    // Asks the store itself rather than a MediaEditDraft, so the tests see what was really
    // written.
    return run(MediaDrafts::instance().load(QStringLiteral("media_editor"), QStringLiteral("project")));
  }

  EditProject withClip() const {
    EditProject project;
    project.video = track(TrackKind::video, 0, 4);
    project.video->path = clip;
    project.ids = 1;
    return project;
  }

  kelvo::testing::ScratchFolder scratch;
  // The initialiser uses scratch, so scratch must stay declared above it. Both are ready before
  // the constructor body writes the file.
  QString clip = scratch.file(QStringLiteral("clip.mp4"));
};

TEST_F(MediaEditDraftTest, ChangesAreKeptOnlyOnceReadAndNotWhileDragging) {
  MediaEditDraft draft;
  EditProject project = withClip();
  draft.keep(project);
  EXPECT_FALSE(stored()) << "nothing is written before the draft was read";
  // There is no draft to return, but the read still makes the object ready, and from then on keep
  // may write.
  EXPECT_FALSE(run(draft.read(EditProject())));
  EXPECT_TRUE(draft.ready());

  // The second argument says that a drag is going on, and such a change is skipped until keep is
  // called without it.
  draft.keep(project, true);
  EXPECT_FALSE(stored());
  draft.keep(project);
  ASSERT_TRUE(stored());
  EXPECT_EQ(*stored(), project.toJson());
  EXPECT_EQ(draft.lastText(), QString::fromStdString(project.toJson().dump()));

  // A new opening restores it, with the files that are still there.
  MediaEditDraft again;
  const std::optional<EditProject> restored = run(again.read(EditProject()));
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->toJson(), project.toJson());
  EXPECT_EQ(again.lastText(), draft.lastText());

  // Not over a project that already holds something.
  MediaEditDraft late;
  // The store holds a draft that can be restored at this point, so the empty result comes from the
  // project passed in.
  EXPECT_FALSE(run(late.read(withClip())));

  project.video.reset();
  draft.keep(project);
  // Clearing may finish later than the call to keep, so the test waits for it instead of looking
  // once.
  EXPECT_TRUE(waitUntil([] { return !stored(); })) << "an empty project clears the draft";
}

TEST_F(MediaEditDraftTest, ADraftWhoseFilesAreGoneIsNotTaken) {
  MediaEditDraft first;
  // Without this read, keep would write nothing and the rest of the test would have no draft to
  // find.
  run(first.read(EditProject()));
  first.keep(withClip());
  QFile::remove(clip);
  MediaEditDraft second;
  EXPECT_FALSE(run(second.read(EditProject())));
  EXPECT_TRUE(second.ready());
  EXPECT_TRUE(stored()) << "the stored draft stays until the next change";

  // Discarding empties the store and also takes back the ready state, which is why the keep below
  // has no effect.
  run(second.discard());
  EXPECT_FALSE(second.ready());
  EXPECT_FALSE(stored());
  second.keep(withClip());
  EXPECT_FALSE(stored()) << "nothing more is kept after a discard";
}

// What opening changed of the stored project (here its track made
// shorter) is not written over it; the user's next change is.
TEST_F(MediaEditDraftTest, WhatOpeningChangedIsNotWrittenOverTheStoredDraft) {
  MediaEditDraft first;
  run(first.read(EditProject()));
  const EditProject kept = withClip();
  first.keep(kept);
  ASSERT_EQ(stored(), std::optional<Json>(kept.toJson()));

  MediaEditDraft opened;
  std::optional<EditProject> checked = run(opened.read(EditProject()));
  ASSERT_TRUE(checked);
  // The restored project was built from the stored JSON and has its own tracks, so shortening this
  // one from 4 to 2 seconds leaves kept as it was.
  checked->video->trimmedTo = checked->video->length / 2;
  // From here the shortened project counts as the stored one. The keep that follows finds no
  // difference and writes nothing, although the store still holds the full length.
  opened.takeAsStored(*checked);
  opened.keep(*checked);
  EXPECT_EQ(stored(), std::optional<Json>(kept.toJson()));

  // Any difference from the accepted state makes keep write the whole project, so the shortened
  // length reaches the store together with the new volume.
  checked->video->volume = 0.5;
  opened.keep(*checked);
  EXPECT_EQ(stored(), std::optional<Json>(checked->toJson()));
}

}  // namespace
}  // namespace kelvo
