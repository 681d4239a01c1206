// The page's arithmetic apart from its widgets and players: time texts,
// the timeline's measures, the playback tick and where new media goes.
#include "services/media_edit_adding.h"
#include "services/media_edit_playback.h"
#include "services/media_edit_time.h"

#include "edit_tracks.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using kelvo::testing::track;

// Tables of inputs and hand-worked results pin down the editor's pure calculations, with no
// window, player or clock involved. The tests build small projects out of tracks with a start and
// a length in seconds and pass them to the functions that format times, measure the timeline,
// advance playback and place new photos. Several tests change the same project step by step, so
// later expectations depend on the tracks added before them.
TEST(MediaEditTime, TimeTexts) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{0, "0:00.0"},    {4.2, "0:04.2"}, {65.2, "1:05.2"}, {754.04, "12:34.0"},
               {-3, "0:00.0"},   {59.96, "1:00.0"}, {3600, "60:00.0"}};
  // Rounding to tenths comes before the split into minutes: 59.96 becomes 1:00.0, not 0:60.0.
  // Minutes run past 59 without hours (3600 is 60:00.0), and negative times show as zero.
  for (const Case& c : cases) EXPECT_EQ(mediaTime(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(MediaEditTime, RulerStepsAndLabels) {
  struct Case {
    double pps, step;
  } cases[] = {{56, 1}, {55, 2}, {40, 2}, {28, 2}, {11.2, 5}, {5, 15}, {1, 60}, {0.2, 300}, {0.05, 600}};
  // The step is large enough that step times pps reaches 56: at 56 a step of 1 does, at 55 it
  // takes 2, at 11.2 it takes 5 (11.2 * 5 = 56). At 0.05 the largest step, 600, is used although
  // it gives only 30.
  for (const Case& c : cases) EXPECT_EQ(timeline::rulerStep(c.pps), c.step) << c.pps;
  EXPECT_EQ(timeline::rulerLabel(0), QStringLiteral("0:00"));
  EXPECT_EQ(timeline::rulerLabel(30), QStringLiteral("0:30"));
  EXPECT_EQ(timeline::rulerLabel(120), QStringLiteral("2:00"));
  EXPECT_EQ(timeline::rulerLabel(725), QStringLiteral("12:05"));
  // Unlike `mediaTime`, the ruler keeps the sign of a negative time.
  EXPECT_EQ(timeline::rulerLabel(-4), QStringLiteral("-0:04"));
}

TEST(MediaEditTime, ZoomStepsAndFit) {
  double pps = 40;
  std::vector<double> steps;
  // Each step multiplies by 1.5 up to a ceiling of 160: 40, 60, 90, 135, then 202.5 cut to 160.
  // The next check shows the floor of 1 when zooming out.
  for (int i = 0; i < 4; ++i) steps.push_back(pps = timeline::zoomed(pps, true));
  EXPECT_EQ(steps, (std::vector<double>{60, 90, 135, 160}));
  EXPECT_EQ(timeline::zoomed(1, false), 1);

  EditProject project;
  EXPECT_EQ(timeline::fitPps(project, 800), 8);
  project.video = track(TrackKind::video, 2, 10);
  // The results fit a margin of 128 taken off the width: (1128 - 128) / 10 = 100. The length of 10
  // counts, not the end at 12. A width of 100 leaves nothing after the margin, so the floor of 1
  // applies.
  EXPECT_EQ(timeline::fitPps(project, 1128), 100);
  EXPECT_EQ(timeline::fitPps(project, 100), 1);
  project.video->length = 1;
  EXPECT_EQ(timeline::fitPps(project, 1128), 1000) << "not capped at 160";
}

TEST(MediaEditTime, RowsFollowMainLayersThenSounds) {
  EditProject project;
  TrackRef sound = track(TrackKind::audio, 0, 3);
  project.audio.push_back(sound);
  EXPECT_EQ(timeline::rowOf(project, *sound), 0);
  project.video = track(TrackKind::video, 0, 3);
  TrackRef high = track(TrackKind::video, 0, 1);
  high->layer = 7;
  TrackRef low = track(TrackKind::video, 0, 1);
  low->layer = 2;
  // Rows go by distinct layer number, lowest first, whatever the order in the list. Both tracks on
  // layer 7 share row 2, so the main video, two layers and one sound make 4 rows.
  project.overlays = {high, low, track(TrackKind::video, 0, 1)};
  project.overlays.back()->layer = 7;
  EXPECT_EQ(timeline::rowCount(project), 4);
  EXPECT_EQ(timeline::rowOf(project, *project.video), 0);
  EXPECT_EQ(timeline::rowOf(project, *low), 1);
  EXPECT_EQ(timeline::rowOf(project, *high), 2);
  EXPECT_EQ(timeline::rowOf(project, *project.overlays.back()), 2);
  EXPECT_EQ(timeline::rowOf(project, *sound), 3);
  // A track that is not part of the project has no row.
  EXPECT_EQ(timeline::rowOf(project, EditTrack{}), -1);
}

TEST(MediaEditPlayback, TicksJumpOverKeptCuts) {
  EditProject project;
  project.video = track(TrackKind::video, 0, 10);
  project.cuts = {{2, 4}};
  PlaybackTick tick = playbackTick(project, 0, 1960);
  EXPECT_FALSE(tick.jumped);
  EXPECT_DOUBLE_EQ(tick.time, 1.96);
  // 0 + 2.0 s lands on the start of the cut, which already counts as inside it. Time goes to 4,
  // and the play start becomes 4 - 2.0 = 2 so that the unchanged elapsed time still adds up.
  tick = playbackTick(project, 0, 2000);
  EXPECT_TRUE(tick.jumped);
  EXPECT_DOUBLE_EQ(tick.time, 4);
  EXPECT_DOUBLE_EQ(tick.playStart, 2);
  // The stopwatch runs on: the next tick counts from the moved play start.
  EXPECT_DOUBLE_EQ(playbackTick(project, tick.playStart, 2040).time, 4.04);

  project.cuts = {{6, 8}, {4, 6}};
  // 3 + 1.5 = 4.5 lies in the cut from 4 to 6, which touches the one from 6 to 8 although the list
  // is unsorted. The play start becomes 8 - 1.5 = 6.5.
  tick = playbackTick(project, 3, 1500);
  EXPECT_DOUBLE_EQ(tick.time, 8) << "touching cuts merge into one jump";
  EXPECT_DOUBLE_EQ(tick.playStart, 6.5);

  project.cuts = {{9, 12}};
  // 8 + 1.2 = 9.2 is inside a cut that reaches past the video, so playback ends at 10, not at the
  // cut's end of 12.
  tick = playbackTick(project, 8, 1200);
  EXPECT_TRUE(tick.ended);
  EXPECT_EQ(tick.time, 10);
}

TEST(MediaEditPlayback, SoundsLoopAndOverlaysShowInTheirSpan) {
  TrackRef sound = track(TrackKind::audio, 0, 10);
  sound->extendedTo = 25;
  // The 10 s sound repeats up to 25, so at 23 it is 3 s into its third round.
  EXPECT_DOUBLE_EQ(soundOffset(*sound, 23), 3);
  EXPECT_DOUBLE_EQ(soundOffset(*sound, 7), 7);
  sound->extendedTo.reset();
  sound->trimmedTo = 6;
  EXPECT_DOUBLE_EQ(soundOffset(*sound, 5), 5);
  // The end of a span is exclusive: a sound trimmed to 6 no longer plays at 6.
  EXPECT_FALSE(playsAt(*sound, 6));

  EditProject project;
  project.video = track(TrackKind::video, 0, 10);
  TrackRef top = track(TrackKind::video, 3, 5);
  top->layer = 2;
  TrackRef under = track(TrackKind::video, 0, 4);
  under->layer = 1;
  project.overlays = {top, under};
  // `under` covers 0 to 4 and `top` 3 to 8, each with its start included and its end left out. The
  // result is sorted from the lowest layer up, although the project lists `top` first.
  EXPECT_TRUE(overlaysAt(project, 2.99) == std::vector<TrackRef>{under});
  EXPECT_TRUE(overlaysAt(project, 3) == (std::vector<TrackRef>{under, top}));
  EXPECT_TRUE(overlaysAt(project, 8).empty());
}

TEST(MediaEditAdding, PhotoNames) {
  for (const char* name : {"a.jpg", "B.JPEG", "c.png", "d.webp", "e.bmp", "f.gif", "g.HEIC"})
    EXPECT_TRUE(isImageName(QString::fromUtf8(name))) << name;
  // Only the last suffix counts, and a bare "jpg" without a dot has none.
  for (const char* name : {"a.mp4", "jpg", "a.jpg.mp3", "a.tiff"})
    EXPECT_FALSE(isImageName(QString::fromUtf8(name))) << name;
  EXPECT_EQ(slideshowName(3), QStringLiteral("3 photos"));
  EXPECT_EQ(linkName(QUrl(QStringLiteral("https://example.org/media/clip.mp3?x=1"))), QStringLiteral("clip.mp3"));
  EXPECT_EQ(linkName(QUrl(QStringLiteral("https://example.org"))), QStringLiteral("Link"));
  EXPECT_EQ(linkName(QUrl(QStringLiteral("https://example.org/"))), QStringLiteral("Link"));
}

TEST(MediaEditAdding, OverlayPhotosShareTheTimeToTheEnd) {
  const std::vector<PhotoPick> three{{QStringLiteral("a"), QStringLiteral("/a.jpg")},
                                     {QStringLiteral("b"), QStringLiteral("/b.jpg")},
                                     {QStringLiteral("c"), QStringLiteral("/c.jpg")}};
  EditProject project;
  project.video = track(TrackKind::video, 0, 40);
  // Seconds of -1 ask for an even share and layer 0 for a new layer. From the playhead at 10 to
  // the video's end at 40 there are 30 s, so three photos get 10 s each.
  const std::vector<TrackRef> added = addOverlayPhotos(project, three, -1, 0, 10);
  ASSERT_EQ(added.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(added[i]->start, 10 + 10.0 * double(i));
    EXPECT_EQ(added[i]->length, 10);
    EXPECT_TRUE(added[i]->isStill);
    EXPECT_EQ(added[i]->layer, 1);
  }
  EXPECT_EQ(added[2]->id, project.ids);

  // After the photos of layer 1, which end past the video: 0.5 s each.
  added[2]->length = 15;  // ends at 45
  // On an existing layer the photos follow its last one, so the playhead of 0 plays no part. They
  // start at 30 + 15 = 45, past the video's end at 40, where the shortest length of 0.5 s applies.
  const std::vector<TrackRef> more = addOverlayPhotos(project, {three[0], three[1]}, -1, 1, 0);
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[0]->start, 45);
  EXPECT_EQ(more[0]->length, 0.5);
  EXPECT_EQ(more[1]->start, 45.5);
  EXPECT_EQ(more[1]->layer, 1);

  const std::vector<TrackRef> fixed = addOverlayPhotos(project, {three[0]}, 2.5, 0, 3);
  EXPECT_EQ(fixed[0]->layer, 2);
  EXPECT_EQ(fixed[0]->length, 2.5);
}

TEST(MediaEditAdding, MainPhotoSecondsComeFromTheSounds) {
  EditProject project;
  // Without sounds each photo gets 5 s, and a given number of seconds wins over that. A 12 s sound
  // shared by 4 photos gives 3 s. A sound of 0.4 s would give only 0.1 s each, so the 5 s return.
  EXPECT_EQ(mainPhotoSeconds(project, -1, 4), 5);
  EXPECT_EQ(mainPhotoSeconds(project, 2, 4), 2);
  project.audio.push_back(track(TrackKind::audio, 1, 12));
  EXPECT_EQ(mainPhotoSeconds(project, -1, 4), 3);
  project.audio.front()->length = 0.4;
  EXPECT_EQ(mainPhotoSeconds(project, -1, 4), 5);
}

TEST(MediaEditAdding, LengthQuestionNamesTheLongerFirst) {
  EditProject project;
  project.video = track(TrackKind::video, 0, 20, QStringLiteral("clip"));
  TrackRef song = track(TrackKind::audio, 0, 30, QStringLiteral("Song"));
  project.audio.push_back(song);
  const std::optional<LengthMismatch> mismatch = project.lengthMismatch(song);
  ASSERT_TRUE(mismatch);
  const LengthQuestion question = lengthQuestion(project, *mismatch);
  EXPECT_EQ(question.title, QStringLiteral("The lengths differ"));
  EXPECT_EQ(question.content, QStringLiteral("\"Song\" runs 0:30.0, the video runs 0:20.0."));
  EXPECT_EQ(question.trim, QStringLiteral("Trim \"song\""));
  EXPECT_EQ(question.extend, QStringLiteral("Extend the video (hold the last frame)"));

  // At 5 s the song is now the shorter one, so the roles swap: trimming cuts the video and
  // extending repeats the sound.
  song->length = 5;
  const LengthQuestion other = lengthQuestion(project, *project.lengthMismatch(song));
  EXPECT_EQ(other.content, QStringLiteral("The video runs 0:20.0, \"song\" runs 0:05.0."));
  EXPECT_EQ(other.trim, QStringLiteral("Trim the video"));
  EXPECT_EQ(other.extend, QStringLiteral("Extend the sound (repeat it)"));
}

TEST(MediaEditAdding, LayerChoicesFromTheHighestDown) {
  EditProject project;
  project.video = track(TrackKind::video, 1, 20);
  // Layer 1 gets photos from 2 to 4 and from 6 to 8, layer 3 one from 4 to 6. The video starts at
  // 1 and the subtitles count from there, so the ends read 6 - 1 = 5 and 8 - 1 = 7. The new layer
  // is one above the highest, 3 + 1 = 4.
  for (auto [layer, start] : {std::pair{1, 2.0}, {3, 4.0}, {1, 6.0}}) {
    TrackRef photo = track(TrackKind::video, start, 2);
    photo->layer = layer;
    project.overlays.push_back(photo);
  }
  const std::vector<LayerChoice> choices = photoLayerChoices(project);
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].value, 3);
  EXPECT_EQ(choices[0].badge, QStringLiteral("#3"));
  EXPECT_EQ(choices[0].label, QStringLiteral("After the photos on layer #3"));
  EXPECT_EQ(choices[0].subtitle, QStringLiteral("1 there, ending at 0:05.0"));
  EXPECT_EQ(choices[1].subtitle, QStringLiteral("2 there, ending at 0:07.0"));
  EXPECT_EQ(choices[2].value, 0);
  EXPECT_EQ(choices[2].label, QStringLiteral("A new photo layer"));
  EXPECT_EQ(choices[2].subtitle, QStringLiteral("#4, on top, from the playhead"));
}

}  // namespace
}  // namespace kelvo
