// The project's rules and its stored form.
#include "services/media_edit_model.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvo {
namespace {

// The path and name come from the id, so tracks made with the default id 0 share both. The track
// is returned as a shared pointer, and the tests rely on that: they change it after handing it to
// a project and expect the project to see the change.
TrackRef track(TrackKind kind, double start, double length, int id = 0) {
  auto made = std::make_shared<EditTrack>();
  made->id = id;
  made->kind = kind;
  made->path = QStringLiteral("/media/%1.mp4").arg(id);
  made->name = QStringLiteral("t%1").arg(id);
  made->start = start;
  made->length = length;
  return made;
}

// A picture is a track of kind video with isStill set; there is no kind of its own for it. The
// default length of 2 lets a test give only the layer and start.
TrackRef overlay(int layer, double start, double length = 2, int id = 0) {
  TrackRef made = track(TrackKind::video, start, length, id);
  made->isStill = true;
  made->layer = layer;
  return made;
}

// Stands in for the file check that fromJson asks about each path, so stored projects can name
// files that are not on the disk.
bool anyPath(const QString&) { return true; }

TEST(EditProjectModel, AnEmptyProjectHasNothingToSave) {
  EditProject project;
  EXPECT_TRUE(project.isEmpty());
  EXPECT_EQ(project.origin(), 0);
  EXPECT_EQ(project.endTime(), 0);
  EXPECT_EQ(project.span(), 0);
  EXPECT_EQ(project.savedLength(), 0);
  // Layers count from 1, so the first overlay of an empty project gets 1, not 0.
  EXPECT_EQ(project.newLayer(), 1);
  EXPECT_EQ(project.problem(false),
            QStringLiteral("There is no video to save. Load a video, or save the sound as MP3."));
  EXPECT_EQ(project.problem(true),
            QStringLiteral("There is no sound to save. Add an audio track, or load a video with sound."));
}

TEST(EditProjectModel, SpanAndSavedLengthFollowTracksAndCuts) {
  EditProject project;
  project.video = track(TrackKind::video, 1, 10);
  project.video->extendedTo = 12;  // shown 12: ends at 13
  project.audio.push_back(track(TrackKind::audio, 0.5, 4));
  project.overlays.push_back(overlay(1, 2));
  // The origin is the earliest start, here the sound's 0.5 and not the video's 1, so the span is
  // 13 - 0.5 = 12.5.
  EXPECT_EQ(project.origin(), 0.5);
  EXPECT_EQ(project.endTime(), 13);
  EXPECT_EQ(project.span(), 12.5);
  // The first three cuts overlap or touch and join into {2, 7}. {-5, 0.2} ends before the origin
  // at 0.5 and {20, 30} begins after the end at 13, so both drop out. Saved: 12.5 - 5 = 7.5.
  project.cuts = {{2, 4}, {3, 6}, {6, 7}, {-5, 0.2}, {20, 30}};
  ASSERT_EQ(project.keptCuts(), (std::vector<TrimSection>{{2, 7}}));
  EXPECT_EQ(project.savedLength(), 7.5);
  EXPECT_EQ(project.cuts.size(), 5u) << "the stored cuts stay as made";
  // Joining must keep the larger end. Taking the end of the last cut instead would give {2, 4} and
  // bring back 4 to 8.
  project.cuts = {{2, 8}, {3, 4}};  // one cut wholly inside another
  EXPECT_EQ(project.keptCuts(), (std::vector<TrimSection>{{2, 8}}));
  EXPECT_EQ(project.savedLength(), 6.5);
  // However the reversed cut is read, {0, 20} covers it and is clipped to the project, 0.5 to 13.
  // Nothing is left to save, which problem() reports although a video is loaded.
  project.cuts = {{12, 2}, {0, 20}};
  EXPECT_EQ(project.keptCuts(), (std::vector<TrimSection>{{0.5, 13}}));
  EXPECT_EQ(project.savedLength(), 0);
  EXPECT_EQ(project.problem(false), QStringLiteral("Everything would be cut out."));
  EXPECT_EQ(project.tracks().front(), project.video);
  EXPECT_EQ(project.tracks().back(), project.audio.front());
}

TEST(EditProjectModel, LengthMismatchNeedsThreeQuartersOfASecond) {
  EditProject project;
  project.video = track(TrackKind::video, 0, 10);
  TrackRef sound = track(TrackKind::audio, 0, 10.7);
  project.audio.push_back(sound);
  EXPECT_FALSE(project.lengthMismatch(sound));
  // The limit itself counts: a gap of 0.7 passes, 0.75 is a mismatch. Both 10.75 and 0.75 are
  // exact in binary, so rounding cannot tip the comparison.
  sound->length = 10.75;
  auto mismatch = project.lengthMismatch(sound);
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(mismatch->longer, sound);
  EXPECT_EQ(mismatch->shorter, project.video);
  EXPECT_FALSE(project.lengthMismatch(project.video)) << "only a sound is compared";

  // The mismatch holds the project's own tracks, so the fix needs no project: the shorter one is
  // extended to the longer one's 10.75.
  EditProject::fixLength(*mismatch, LengthFix::extendShorter);
  EXPECT_EQ(project.video->extendedTo, 10.75);
  EXPECT_FALSE(project.video->trimmedTo);

  sound->length = 5;
  mismatch = project.lengthMismatch(sound);
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(mismatch->longer, project.video);
  // The video still carries extendedTo 10.75 from the first fix. Trimming must clear it, since a
  // track is either trimmed or extended, not both.
  EditProject::fixLength(*mismatch, LengthFix::trimLonger);
  EXPECT_EQ(project.video->trimmedTo, 5);
  EXPECT_FALSE(project.video->extendedTo);
}

TEST(EditProjectModel, SetPlayLengthTrimsExtendsOrPlaysWhole) {
  struct Case {
    bool still;
    double x;
    double length;
    std::optional<double> trimmed, extended;
  } cases[] = {
      {false, 0.1, 8, 0.2, std::nullopt},
      {false, 8.005, 8, std::nullopt, std::nullopt},
      {false, 12, 8, std::nullopt, 12},
      {false, 5, 8, 5, std::nullopt},
      {true, 3, 3, std::nullopt, std::nullopt},
      {false, std::numeric_limits<double>::quiet_NaN(), 8, 6, std::nullopt},  // unchanged
  };
  // Every row starts from a file of 8 s trimmed to 6. 0.1 is raised to 0.2, the shortest play
  // length; 8.005 is close enough to 8 to play whole, so the old trim goes; 12 extends and 5
  // trims. A still has no file length to respect, so its length itself becomes 3. NaN changes
  // nothing and the 6 stays.
  for (const Case& c : cases) {
    EditTrack t;
    t.isStill = c.still;
    t.length = 8;
    t.trimmedTo = 6;
    t.setPlayLength(c.x);
    EXPECT_EQ(t.length, c.length) << c.x;
    EXPECT_EQ(t.trimmedTo, c.trimmed) << c.x;
    EXPECT_EQ(t.extendedTo, c.extended) << c.x;
  }
}

TEST(EditProjectModel, VideoSoundIsLinkedAndMovesWithTheVideo) {
  EditProject project;
  project.video = track(TrackKind::video, 1, 8, project.nextId());
  // The trim is there to show that it is not copied: the sound gets the full 8 s and no trimmedTo.
  project.video->trimmedTo = 5;
  project.video->name = QStringLiteral("Beach");
  TrackRef own = project.addVideoSound(*project.video);
  EXPECT_EQ(own->id, 2);
  EXPECT_EQ(own->name, QStringLiteral("Sound of Beach"));
  EXPECT_EQ(own->kind, TrackKind::audio);
  EXPECT_EQ(own->length, 8);
  EXPECT_FALSE(own->trimmedTo);
  EXPECT_TRUE(own->linked);
  // This sound starts with the video but is not linked. Its staying at 1 shows that the link
  // decides what moves, not a matching start.
  TrackRef other = track(TrackKind::audio, 1, 3);
  project.audio.push_back(other);

  project.moveVideo(4);
  EXPECT_EQ(project.video->start, 4);
  EXPECT_EQ(own->start, 4);
  EXPECT_EQ(other->start, 1);
}

TEST(EditProjectModel, LayersTidyAndSwap) {
  EditProject project;
  project.overlays = {overlay(5, 3, 2, 1), overlay(2, 0, 2, 2), overlay(9, 1, 2, 3), overlay(5, 1, 2, 4)};
  EXPECT_EQ(project.layers(), (std::vector<int>{2, 5, 9}));
  // One above the highest layer, not the first gap, so a new overlay lands on top.
  EXPECT_EQ(project.newLayer(), 10);
  const std::vector<TrackRef> five = project.onLayer(5);
  ASSERT_EQ(five.size(), 2u);
  EXPECT_EQ(five[0]->id, 4) << "sorted by start";

  // Refused moves return false and change nothing: 9 is already the top, 2 the bottom, and no
  // overlay is on 3.
  EXPECT_FALSE(project.moveLayer(9, true));
  EXPECT_FALSE(project.moveLayer(2, false));
  EXPECT_FALSE(project.moveLayer(3, true));
  EXPECT_EQ(project.layers(), (std::vector<int>{2, 5, 9}));
  // Up means past the next layer in use, so 5 trades numbers with 9 and does not become 6.
  EXPECT_TRUE(project.moveLayer(5, true));
  EXPECT_EQ(project.overlays[0]->layer, 9);
  EXPECT_EQ(project.overlays[2]->layer, 5);

  // The layers now read 9, 2, 5 for the first three overlays. Tidying closes the gaps from 1 and
  // keeps the order, giving 3, 1, 2.
  project.tidyLayers();
  EXPECT_EQ(project.overlays[0]->layer, 3);
  EXPECT_EQ(project.overlays[1]->layer, 1);
  EXPECT_EQ(project.overlays[2]->layer, 2);
}

TEST(EditProjectModel, AddCutStaysInsideTheProject) {
  struct Case {
    double length, playhead;
    TrimSection cut;
  } cases[] = {
      {20, 19, {17, 20}},     // 1 s before the end: 3 s ending at the end
      {20, -4, {0, 3}},       // before the origin
      {2, 1, {0, 2}},         // the whole project
      {0.3, 0.1, {0, 0.5}},   // longer than the project; keptCuts trims it
  };
  // The cut is as long as the project, held between 0.5 and 3 s: 20 gives 3, 2 gives 2, 0.3 gives
  // 0.5. Its start then moves back to fit, so a playhead at 19 gives 20 - 3 = 17.
  for (const Case& c : cases) {
    EditProject project;
    project.video = track(TrackKind::video, 0, c.length);
    EXPECT_EQ(project.addCut(c.playhead), c.cut) << c.length << " " << c.playhead;
    EXPECT_EQ(project.cuts.size(), 1u);
  }
}

TEST(EditProjectJson, WritesConditionalKeysInOrder) {
  EditProject project;
  project.video = track(TrackKind::video, 0, 10, 1);
  project.video->trimmedTo = 8;
  TrackRef picture = overlay(1, 2, 3, 2);
  project.overlays.push_back(picture);
  project.cuts = {{4, 5}};
  project.ids = 2;

  Json map = project.toJson();
  std::vector<std::string> keys;
  // This order needs a Json type that keeps keys as inserted; a sorting one would put "audio"
  // first. "crop" is absent until one is set.
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"video", "audio", "overlays", "cuts", "ids"}));
  EXPECT_EQ(map["overlays"][0]["layer"], 1);
  // Opacity is written only when it differs from the default and layer only for overlays, while an
  // unset trimmedTo or extendedTo is written as null.
  EXPECT_FALSE(map["overlays"][0].contains("opacity"));
  EXPECT_FALSE(map["video"].contains("layer"));
  EXPECT_EQ(map["video"]["trimmedTo"], 8.0);
  EXPECT_TRUE(map["video"]["extendedTo"].is_null());
  EXPECT_EQ(map["video"]["kind"], "video");
  EXPECT_EQ(map["cuts"], Json::parse("[[4.0, 5.0]]"));

  picture->opacity = 0.5;
  project.crop = CropRect{0.1, 0.2, 0.9, 0.8};
  map = project.toJson();
  EXPECT_EQ(map["overlays"][0]["opacity"], 0.5);
  EXPECT_EQ(map["crop"], Json::parse("[0.1, 0.2, 0.9, 0.8]"));

  // The counter was set to 2, the highest id in use, so reading has no reason to raise it and the
  // two maps can match exactly.
  const EditProject back = EditProject::fromJson(map, anyPath);
  EXPECT_EQ(back.toJson(), map);

  project.overlays.clear();
  EXPECT_FALSE(project.toJson().contains("overlays"));
  EXPECT_TRUE(EditProject().toJson()["video"].is_null());
}

TEST(EditProjectJson, TrackReadingRefusesOrRepairsStoredValues) {
  const Json base = Json::parse(R"({"id": 3, "kind": "audio", "path": "/a.mp3", "name": "a", "length": 4})");
  struct Case {
    const char* change;  // merged over the base
    bool kept;
  } refused[] = {
      {R"({"id": 3.5})", false},          {R"({"id": "3"})", false},
      {R"({"id": 5000000000})", false},   {R"({"kind": "sound"})", false},
      {R"({"path": 7})", false},          {R"({"length": 0})", false},
      {R"({"length": -2})", false},       {R"({"length": "4"})", false},
      {R"({"length": 4})", true},         {R"({"length": 4.0, "id": 0})", true},
  };
  for (const Case& c : refused) {
    Json value = base;
    // Each row changes a valid track, so a refusal comes from the changed field alone. Ids must be
    // whole numbers that fit an int, which 5000000000 does not; 0 is allowed. Length must be a
    // number above 0.
    value.merge_patch(Json::parse(c.change));
    EXPECT_EQ(EditTrack::fromJson(value).has_value(), c.kept) << c.change;
  }

  // These fields do not cost the track its place. Numbers out of range are clamped (volume 7 to 2,
  // opacity 1.7 to 1), useless play lengths are dropped, and wrong types fall back to the default:
  // 1 is not a boolean, and 2.0 is not an integer, so the layer reads 0.
  Json odd = base;
  odd.merge_patch(Json::parse(R"({"start": "1", "volume": 7, "trimmedTo": -1, "extendedTo": 0,
                                  "linked": 1, "isStill": "true", "opacity": 1.7, "layer": 2.0})"));
  const std::optional<EditTrack> read = EditTrack::fromJson(odd);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->start, 0);
  EXPECT_EQ(read->volume, 2);
  EXPECT_FALSE(read->trimmedTo);
  EXPECT_FALSE(read->extendedTo);
  EXPECT_FALSE(read->linked);
  EXPECT_FALSE(read->isStill);
  EXPECT_EQ(read->opacity, 1);
  EXPECT_EQ(read->layer, 0);

  // A number that is not finite never comes out of a parse, but a map made
  // in code may hold one.
  Json infinite = base;
  infinite["length"] = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(EditTrack::fromJson(infinite));
  // Back to a finite length, or the track would be refused before the other fields could be
  // checked.
  infinite = base;
  infinite["trimmedTo"] = std::numeric_limits<double>::quiet_NaN();
  infinite["volume"] = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(EditTrack::fromJson(infinite));
  EXPECT_FALSE(EditTrack::fromJson(infinite)->trimmedTo);
  // NaN needs its own check: it compares false with both limits, so a plain clamp would let it
  // through.
  EXPECT_EQ(EditTrack::fromJson(infinite)->volume, 1);
}

TEST(EditProjectJson, ProjectReadingSkipsWhatItCannotUse) {
  const Json stored = Json::parse(R"({
    "video": {"id": 1, "kind": "video", "path": "/v.mp4", "name": "v", "length": 10},
    "audio": [{"id": 7, "kind": "audio", "path": "/gone.mp3", "name": "g", "length": 3},
              {"id": 4, "kind": "audio", "path": "/a.mp3", "name": "a", "length": 3},
              "junk",
              {"id": 4, "kind": "audio", "path": "/b.mp3", "name": "b", "length": 3}],
    "overlays": [{"id": 2, "kind": "video", "path": "/p.png", "name": "p", "length": 2, "layer": 0}],
    "cuts": [[1, 2], [5, 3], [1], [1, "2"], [-9, 99]],
    "ids": 3,
    "crop": [0.1, 0.1, 0.9]
  })");
  const auto exists = [](const QString& path) { return path != QStringLiteral("/gone.mp3"); };
  const EditProject project = EditProject::fromJson(stored, exists);
  ASSERT_TRUE(project.video);
  ASSERT_EQ(project.audio.size(), 2u);
  EXPECT_EQ(project.audio[0]->id, 4);
  EXPECT_EQ(project.audio[1]->id, 5) << "a repeated id gets a fresh one";
  ASSERT_EQ(project.overlays.size(), 1u);
  EXPECT_EQ(project.overlays[0]->layer, 1);
  // Only malformed pairs are dropped. Reversed and outlying cuts stay as stored, because keptCuts
  // sorts them out when they are used.
  EXPECT_EQ(project.cuts, (std::vector<TrimSection>{{1, 2}, {5, 3}, {-9, 99}}));
  // The stored counter 3 lags behind id 4, so it is raised to 4 and the repeated id then takes 5.
  // The dropped track's 7 does not count.
  EXPECT_EQ(project.ids, 5);
  EXPECT_FALSE(project.crop);
}

TEST(EditProjectJson, CropIsKeptOnlyWhenUsable) {
  struct Case {
    const char* crop;
    bool kept;
  } cases[] = {
      {"[0, 0, 1, 1]", true},          {"[0.2, 0.3, 0.25, 0.35]", true},
      {"[0.2, 0.3, 0.24, 0.9]", false}, {"[0.5, 0, 0.4, 1]", false},
      {"[-0.1, 0, 1, 1]", false},      {"[0, 0, 1, 1.2]", false},
      {"[0, 0, 1, \"1\"]", false},     {"[0, 0, 1, 1, 0]", false},
  };
  // Edges must lie within 0 to 1 and in order, as exactly four numbers. A side of 0.05 passes and
  // 0.04 does not. In doubles 0.25 - 0.2 falls just under 0.05, so a bare >= 0.05 would refuse the
  // second row.
  for (const Case& c : cases) {
    Json stored = Json::parse(R"({"video": {"id": 1, "kind": "video", "path": "/v.mp4", "name": "v", "length": 10}})");
    stored["crop"] = Json::parse(c.crop);
    EXPECT_EQ(EditProject::fromJson(stored, anyPath).crop.has_value(), c.kept) << c.crop;
  }
}

TEST(EditProjectJson, AProjectWhoseFilesAreGoneReadsEmpty) {
  const Json stored = Json::parse(R"({
    "video": {"id": 9, "kind": "video", "path": "/v.mp4", "name": "v", "length": 10},
    "audio": 5, "cuts": [[1, 2]], "ids": 9})");
  const EditProject project = EditProject::fromJson(stored, [](const QString&) { return false; });
  EXPECT_TRUE(project.isEmpty());
  // With no track left the cuts have nothing to cut and go too, but the id counter survives.
  EXPECT_TRUE(project.cuts.empty());
  EXPECT_EQ(project.ids, 9);
  // A root that is not an object reads as an empty project and does not throw.
  for (const char* text : {"[]", "null", "\"x\"", "{}", R"({"video": 3, "ids": -4})"})
    EXPECT_TRUE(EditProject::fromJson(Json::parse(text), anyPath).isEmpty()) << text;
  // A negative counter starts over at 0, so ids handed out later stay positive.
  EXPECT_EQ(EditProject::fromJson(Json::parse(R"({"ids": -4})"), anyPath).ids, 0);
}

}  // namespace
}  // namespace kelvo
