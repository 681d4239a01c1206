// The editor's rules as tables: the shape chain, what counts as changed
// and as needing a render, the time text, the trim drag and the draft's
// reading and writing.
#include "services/video_edit_state.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kelvo {
namespace {

using namespace std::chrono_literals;

// Each case compares the whole filter text, so the order of the steps is tested along with their
// presence. The crop comes last because its numbers are fractions of the picture after mirror and
// turn; put before the transpose, iw and ih would name the wrong sides.
TEST(VideoEditState, TheShapeChainPutsTheMirrorThenTheTurnThenTheCropOfTheTurnedPicture) {
  struct Case {
    Mirror mirror;
    int turns;
    std::optional<CropRect> crop;
    const char* chain;
  };
  // The sides are left, top, right and bottom, while the chain wants a width and a height: 0.9 -
  // 0.1 gives the 0.8000 below, and the left side 0.1 gives the offset iw*0.1000.
  const CropRect middle{0.1, 0.1, 0.9, 0.9};
  // No change at all must give an empty chain. A half turn is written as both flips, and one and
  // three turns are the two directions of transpose. The trunc(.../2)*2 holds the cropped sides to
  // even numbers: a side of 182 at 0.8 is 145.6, which becomes 144.
  const Case cases[] = {
      {Mirror::none, 0, std::nullopt, ""},
      {Mirror::selfie, 0, std::nullopt, "hflip"},
      {Mirror::vertical, 0, std::nullopt, "vflip"},
      {Mirror::none, 1, std::nullopt, "transpose=1"},
      {Mirror::none, 2, std::nullopt, "hflip,vflip"},
      {Mirror::none, 3, std::nullopt, "transpose=2"},
      {Mirror::selfie, 1, middle,
       "hflip,transpose=1,crop=trunc(iw*0.8000/2)*2:trunc(ih*0.8000/2)*2:trunc(iw*0.1000):trunc(ih*0.1000)"},
      {Mirror::none, 0, CropRect{0.25, 0, 0.75, 0.5},
       "crop=trunc(iw*0.5000/2)*2:trunc(ih*0.5000/2)*2:trunc(iw*0.2500):trunc(ih*0.0000)"},
  };
  for (const Case& each : cases)
    EXPECT_EQ(shapeChain(each.mirror, each.turns, each.crop), QString::fromUtf8(each.chain)) << each.chain;
}

// Two questions are asked of the same edit: whether it differs from the freshly opened video, and
// whether the difference is of the kind listed as remade. The second list is the shorter one, so a
// new field of VideoEdit needs a row here with both answers.
TEST(VideoEditState, ChangedAndRemadeFollowTheirOwnLists) {
  constexpr std::int64_t length = 10000;
  // An opened video has a trim over its whole length, and that is the state counted as unchanged.
  // A default VideoEdit has no trim yet and must not count as changed either.
  const auto open = [] {
    VideoEdit edit;
    edit.trim = TrimRange{0, double(length)};
    return edit;
  };
  EXPECT_FALSE(editChanged(VideoEdit{}, length));  // not open yet
  EXPECT_FALSE(editChanged(open(), length));
  struct Case {
    const char* what;
    std::function<void(VideoEdit&)> change;
    bool changed, remade;
  };
  // Mirror, turn and crop change the edit without remaking it. A spoken list counts as a change
  // even when empty, since having a list differs from having none. Turning keepSound off has no
  // effect by itself, as there is no song here to replace the sound.
  const Case cases[] = {
      {"mute", [](VideoEdit& e) { e.mute = true; }, true, true},
      {"trim start", [](VideoEdit& e) { e.trim->start = 1; }, true, true},
      {"trim end", [](VideoEdit& e) { e.trim->end = 9999; }, true, true},
      {"song", [](VideoEdit& e) { e.song = QStringLiteral("/s.mp3"); }, true, true},
      {"text", [](VideoEdit& e) { e.texts.push_back({TextChoice("Hi", 0xFFFFFFFF, false, 1), 0.5, 0.3}); }, true,
       true},
      {"mirror", [](VideoEdit& e) { e.mirror = Mirror::selfie; }, true, false},
      {"turn", [](VideoEdit& e) { e.turns = 2; }, true, false},
      {"crop", [](VideoEdit& e) { e.crop = CropRect{0.1, 0.1, 0.9, 0.9}; }, true, false},
      {"empty spoken list", [](VideoEdit& e) { e.spoken = std::vector<TimedWords>{}; }, true, false},
      {"keep sound off alone", [](VideoEdit& e) { e.keepSound = false; }, false, false},
  };
  for (const Case& each : cases) {
    // Each row starts from a fresh edit, so an earlier row's change can't make a later one pass.
    VideoEdit edit = open();
    each.change(edit);
    EXPECT_EQ(editChanged(edit, length), each.changed) << each.what;
    EXPECT_EQ(editRemade(edit, length), each.remade) << each.what;
  }
}

TEST(VideoEditState, TimesReadAsMinutesSecondsAndTruncatedTenths) {
  // 65432 ms is 1 minute, 5 seconds and 432 ms, and the tenths are cut to 4. Minutes run on past
  // 59 instead of turning into hours, as the next line shows with 75.
  EXPECT_EQ(trimTimeText(65432), QStringLiteral("1:05.4"));
  EXPECT_EQ(trimTimeText(4500000), QStringLiteral("75:00.0"));
  EXPECT_EQ(trimTimeText(0), QStringLiteral("0:00.0"));
  EXPECT_EQ(trimTimeText(59999.6), QStringLiteral("1:00.0"));  // rounded to whole ms first
  // Rounding to tenths would give 0:02.0 here.
  EXPECT_EQ(trimTimeText(1999), QStringLiteral("0:01.9"));
}

TEST(VideoEditState, ATrimDragLeavingLessThanHalfASecondIsIgnoredAndTheSeekFollowsTheMovedThumb) {
  // The second argument is the start before the drag. This range spans 499.9 ms, just under the
  // half second, so the answer is empty and the caller keeps its old trim.
  EXPECT_FALSE(moveTrim({1000, 1499.9}, 1000));
  // The start still equals the old one, so the end is taken as the moved thumb and the seek goes
  // there, rounded to 1500.
  const auto endMoved = moveTrim({1000, 1500.4}, 1000);
  ASSERT_TRUE(endMoved);
  EXPECT_EQ(endMoved->seekMs, 1500);
  // The start differs from the old 1000, so the seek follows it: 2000.6 rounds to 2001. Only the
  // seek is rounded; the range keeps its fraction.
  const auto startMoved = moveTrim({2000.6, 5000}, 1000);
  ASSERT_TRUE(startMoved);
  EXPECT_EQ(startMoved->seekMs, 2001);
  EXPECT_EQ(startMoved->range, (TrimRange{2000.6, 5000}));
}

TEST(VideoEditState, AspectsTurnAndCrop) {
  // An odd number of turns swaps width and height, so 2 becomes 1/2; an even number leaves the
  // aspect alone.
  EXPECT_DOUBLE_EQ(turnedAspect(2, 1), 0.5);
  EXPECT_DOUBLE_EQ(turnedAspect(2, 2), 2);
  // The turn makes 2 into 0.5, then the crop keeps the full width and half the height, which
  // doubles it to 1.
  EXPECT_DOUBLE_EQ(shownAspect(2, 1, CropRect{0, 0, 1, 0.5}), 1);
}

TEST(VideoEditState, TheDraftIsWrittenWithItsKeysInOrderAndReadBackWhole) {
  VideoEdit edit;
  edit.trim = TrimRange{250.5, 1750};
  edit.mute = true;
  edit.mirror = Mirror::vertical;
  edit.turns = 3;
  edit.crop = CropRect{0.1, 0.2, 0.6, 0.9};
  edit.song = QStringLiteral("/music/song.mp3");
  edit.songName = QStringLiteral("song.mp3");
  edit.keepSound = false;
  edit.songVolume = 0.4;
  edit.texts = {{TextChoice("Hello", 0xFF112233, true, 1.5), 0.25, 0.75}};
  // The start is deliberately no whole millisecond: 1234567 us is written as 1234, so the spoken
  // words can't come back equal.
  edit.spoken = std::vector<TimedWords>{TimedWords(1234567us, 2000000us, "hi there")};
  const Json draft = draftOf(edit);
  std::vector<std::string> keys;
  for (const auto& [key, value] : draft.items()) keys.push_back(key);
  // The comparison covers order as well as names, so Json has to keep its keys as inserted; a type
  // that sorts them would fail here.
  EXPECT_EQ(keys, (std::vector<std::string>{"start", "end", "mute", "mirror", "turns", "crop", "song", "songName",
                                            "keepSound", "songVolume", "captions", "spoken"}));
  // The colour is written as a plain unsigned number: 4279312947 is 0xFF112233.
  EXPECT_EQ(draft["captions"][0].dump(),
            R"({"text":"Hello","color":4279312947,"boxed":true,"size":1.5,"x":0.25,"y":0.75})");
  EXPECT_EQ(draft["spoken"][0].dump(), R"({"start":1234,"end":2000,"text":"hi there"})");
  EXPECT_EQ(draft["mirror"], "vertical");

  VideoEdit back = editFromDraft(draft, 60000);
  EXPECT_EQ(back.trim, edit.trim);
  // The draft holds the crop's width and height, so the bottom is added up again from 0.2 and 0.7
  // and may differ in its last bits. The exact crop is put back before the whole edits are
  // compared.
  EXPECT_NEAR(back.crop->bottom, 0.9, 1e-12);
  back.crop = edit.crop;
  back.spoken = edit.spoken;  // whole milliseconds only, compared above
  EXPECT_EQ(back, edit);

  // Without a crop, a song or spoken words those keys are left out.
  VideoEdit plain;
  plain.trim = TrimRange{0, 10};
  const Json bare = draftOf(plain);
  EXPECT_FALSE(bare.contains("crop") || bare.contains("song") || bare.contains("spoken"));
  // Texts are treated differently from the optional keys: with none, the list is still written,
  // empty.
  EXPECT_EQ(bare["captions"], Json::array());
}

TEST(VideoEditState, TheDraftReaderTakesEachKeyByItselfAndNeverFails) {
  constexpr std::int64_t length = 60000;
  // The text must be valid JSON, since Json::parse throws otherwise; what is tested is tolerance
  // of odd values, not of broken syntax.
  const auto read = [](const char* text) { return editFromDraft(Json::parse(text), length); };
  struct Case {
    const char* draft;
    std::function<bool(const VideoEdit&)> holds;
    const char* what;
  };
  // Out-of-range trims and volumes are clamped, while a crop that doesn't fit is dropped whole:
  // left 0.5 plus width 0.6 reaches 1.1. Turns wrap into 0 to 3, so -1 becomes 3, which a bare % 4
  // would leave at -1. A turn count stored as a float is refused even when it is 2.0.
  const Case cases[] = {
      {R"({"end": 90000})", [](const VideoEdit& e) { return e.trim == TrimRange{0, 60000}; }, "end clamped"},
      {R"({"start": 70000, "end": 10})", [](const VideoEdit& e) { return e.trim == TrimRange{60000, 60000}; },
       "start clamped, end at least start"},
      {R"({"start": "5"})", [](const VideoEdit& e) { return e.trim == TrimRange{0, 60000}; }, "no number"},
      {R"({"turns": 7})", [](const VideoEdit& e) { return e.turns == 3; }, "7 turns"},
      {R"({"turns": -1})", [](const VideoEdit& e) { return e.turns == 3; }, "-1 turns"},
      {R"({"turns": 1.5})", [](const VideoEdit& e) { return e.turns == 0; }, "1.5 turns"},
      {R"({"turns": 2.0})", [](const VideoEdit& e) { return e.turns == 0; }, "floating 2"},
      {R"({"mirror": "upside"})", [](const VideoEdit& e) { return e.mirror == Mirror::none; }, "unknown mirror"},
      {R"({"mirror": "selfie"})", [](const VideoEdit& e) { return e.mirror == Mirror::selfie; }, "selfie"},
      {R"({"crop": [0.1, 0.2, 0.5]})", [](const VideoEdit& e) { return !e.crop; }, "three numbers"},
      {R"({"crop": [0.5, 0.2, 0.6, 0.5]})", [](const VideoEdit& e) { return !e.crop; }, "past the right edge"},
      {R"({"crop": [-0.1, 0, 0.5, 0.5]})", [](const VideoEdit& e) { return !e.crop; }, "left of the picture"},
      {R"({"crop": [0.1, 0.1, 0.05, 0.5]})", [](const VideoEdit& e) { return !e.crop; }, "too narrow"},
      {R"({"crop": [0, 0, 1, 1]})", [](const VideoEdit& e) { return e.crop == CropRect{0, 0, 1, 1}; }, "whole"},
      {R"({"mute": "yes", "keepSound": 0})", [](const VideoEdit& e) { return !e.mute && e.keepSound; },
       "booleans only when true and false"},
      {R"({"songVolume": 3})", [](const VideoEdit& e) { return e.songVolume == 1; }, "volume clamped"},
      {R"({"songName": "x"})", [](const VideoEdit& e) { return e.songName.isEmpty() && !e.song; },
       "no name without a song"},
      {R"({"song": "/a.mp3", "songName": 5})", [](const VideoEdit& e) { return e.songName == QStringLiteral("5"); },
       "name in its text form"},
      {R"({"captions": [{"text": "Hi"}, 7, {"text": 3}, {"text": "B", "x": 1.7, "y": -2, "color": 255}]})",
       [](const VideoEdit& e) {
         // The entries 7 and {"text": 3} are skipped without losing their neighbours. "Hi" shows
         // the values used for missing keys, and B's position is clamped from 1.7 and -2 to 1 and
         // 0.
         return e.texts.size() == 2 && e.texts[0] == Caption{TextChoice("Hi", 0xFFFFFFFF, false, 1), 0.5, 0.3} &&
                e.texts[1].x == 1 && e.texts[1].y == 0 && e.texts[1].choice.colour() == 255;
       },
       "captions"},
      {R"({"captions": {"text": "Hi"}})", [](const VideoEdit& e) { return e.texts.empty(); }, "captions object"},
      {R"({"captions": [{"text": "A", "size": 1e5}, {"text": "B", "size": -3}, {"text": "C", "size": 2.5}]})",
       [](const VideoEdit& e) {
         // The range is 0.5 to 3: 1e5 comes down to 3, -3 goes up to 0.5, and 2.5 passes as it is.
         return e.texts.size() == 3 && e.texts[0].choice.size() == 3 && e.texts[1].choice.size() == 0.5 &&
                e.texts[2].choice.size() == 2.5;
       },
       "caption sizes held to the sheet's range"},
      {R"({"spoken": []})", [](const VideoEdit& e) { return e.spoken && e.spoken->empty(); }, "empty spoken"},
      {R"({"spoken": [{"start": 1, "end": 2, "text": "a"}, {"start": 1.5, "end": 2, "text": "b"}]})",
       [](const VideoEdit& e) { return e.spoken && e.spoken->size() == 1; }, "invalid spoken entries skipped"},
      {R"({"spoken": "words"})", [](const VideoEdit& e) { return !e.spoken; }, "spoken not a list"},
  };
  for (const Case& each : cases) EXPECT_TRUE(each.holds(read(each.draft))) << each.what;
  // Not an object at all: the start values on the whole video.
  const VideoEdit none = editFromDraft(Json::array(), length);
  EXPECT_EQ(none.trim, (TrimRange{0, 60000}));
  // The fallback must equal a freshly opened edit, or an unusable draft would make an untouched
  // video count as changed.
  EXPECT_FALSE(editChanged(none, length));
}

}  // namespace
}  // namespace kelvo
