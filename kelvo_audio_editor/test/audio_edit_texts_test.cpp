// The sound editor's small rules: texts, fingerprint, zoom, the preview's
// pitch-filter value and the draft's reading.
#include "services/audio_edit_draft.h"
#include "services/audio_edit_texts.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(AudioEditTexts, TimesAndLabels) {
  EXPECT_EQ(soundTime(0), "0:00.0");
  EXPECT_EQ(soundTime(61234), "1:01.2");
  EXPECT_EQ(soundTime(3725999), "62:05.9");
  EXPECT_EQ(soundTime(999.6), "0:01.0");  // rounded to whole milliseconds first
  EXPECT_EQ(soundTime(20000), "0:20.0");
  const std::pair<double, const char*> speeds[] = {{1, "1×"}, {1.5, "1.5×"}, {0.75, "0.75×"}, {1.05, "1.05×"}, {2, "2×"}};
  for (const auto& [speed, text] : speeds) EXPECT_EQ(soundSpeedLabel(speed), QString::fromUtf8(text)) << speed;
  EXPECT_EQ(soundPitchLabel(0.4), "As recorded");
  EXPECT_EQ(soundPitchLabel(1), "+1 semitone");
  EXPECT_EQ(soundPitchLabel(-3), QString::fromUtf8("−3 semitones"));
  EXPECT_EQ(soundOutputSummary(1, 1, 0), QString::fromUtf8("100% · 1× · As recorded"));
  EXPECT_EQ(soundOutputSummary(1.5, 0.75, -1), QString::fromUtf8("150% · 0.75× · −1 semitone"));
}

TEST(AudioEditTexts, FingerprintIsFnv1aInHex) {
  // No byte is mixed in here, so the hash's 64-bit starting value comes out unchanged.
  EXPECT_EQ(soundEditFingerprint(QString()), "cbf29ce484222325");
  EXPECT_EQ(soundEditFingerprint("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(soundEditFingerprint("/x/REC 1.m4a"), "1435e91043c240ca");
  EXPECT_NE(soundEditFingerprint("/x/REC 1.m4a"), soundEditFingerprint("/x/REC 2.m4a"));
}

using View = std::pair<std::int64_t, std::int64_t>;

TEST(AudioEditTexts, ZoomKeepsTheCentreInsideTheSound) {
  EXPECT_EQ(zoomedView({0, 10000}, 0.5, 10000), View(2500, 7500));
  EXPECT_EQ(zoomedView({2500, 7500}, 2, 10000), View(0, 10000));
  // A quarter of 400 ms would be 100 ms, so the width is raised to 200 ms and laid around the
  // centre, 9200.
  EXPECT_EQ(zoomedView({9000, 9400}, 0.25, 10000), View(9100, 9300));  // 200 at least
  EXPECT_EQ(zoomedView({0, 150}, 0.5, 150), View(0, 150));  // a short sound stays whole
  // Twice 2000 ms around the centre 9000 would be 7000 to 11000. The view keeps its 4000 ms and
  // slides back by 1000 to end with the sound.
  EXPECT_EQ(zoomedView({8000, 10000}, 2, 10000), View(6000, 10000));
}

// The preview sounds like the export: with keep pitch the heard pitch
// stays at any speed, without it it moves with the speed.
TEST(AudioEditTexts, PreviewPitchFilterValues) {
  // With keep pitch the value is 2^(semitones / 12) ÷ speed, here 1 ÷ 2. Without it the speed is
  // left out of the sum.
  EXPECT_DOUBLE_EQ(previewPitchFilter(true, 0, 2), 0.5);
  EXPECT_DOUBLE_EQ(previewPitchFilter(false, 0, 2), 1);
  EXPECT_DOUBLE_EQ(previewPitchFilter(true, 0, 1), 1);
  EXPECT_DOUBLE_EQ(previewPitchFilter(true, 12, 0.5), 4);   // 2 ÷ 0.5
  EXPECT_DOUBLE_EQ(previewPitchFilter(true, -12, 2), 0.25); // 0.5 ÷ 2
  EXPECT_DOUBLE_EQ(previewPitchFilter(true, -12, 2.0), 0.25);
  EXPECT_DOUBLE_EQ(previewPitchFilter(false, 12, 0.5), 2);
}

TEST(AudioEditDraft, ReadsByTypeAndRange) {
  // Numbers out of range are moved to the nearest limit instead of being refused: volume 5 becomes
  // 3, speed 0.1 becomes 0.5 and -20 semitones become -12.
  const AudioEditDraft full = AudioEditDraft::fromJson(Json::parse(
      R"({"work":"/w/step-1-0.wav","clip":"/w/clip-1-1.wav","volume":5,"speed":0.1,"keepPitch":false,"semitones":-20})"));
  EXPECT_EQ(full.work, "/w/step-1-0.wav");
  EXPECT_EQ(full.clip, "/w/clip-1-1.wav");
  EXPECT_EQ(full.volume, 3);
  EXPECT_EQ(full.speed, 0.5);
  EXPECT_FALSE(full.keepPitch);
  EXPECT_EQ(full.semitones, -12);
  EXPECT_EQ(full.start, -1);  // "start" is read only without "work"

  // A value of the wrong type counts as absent, and nothing is converted: the text "2" leaves the
  // volume at 1, and "no" leaves keepPitch true.
  const AudioEditDraft odd = AudioEditDraft::fromJson(
      Json::parse(R"({"work":7,"clip":null,"volume":"2","keepPitch":"no","start":100,"end":900})"));
  EXPECT_FALSE(odd.work);
  EXPECT_FALSE(odd.clip);
  EXPECT_EQ(odd.volume, 1);
  EXPECT_TRUE(odd.keepPitch);
  EXPECT_EQ(odd.start, 100);
  EXPECT_EQ(odd.end, 900);

  AudioEditDraft written;
  written.work = "/w/a.wav";
  written.speed = 1.5;
  // The whole text is compared, so the order of the keys and the form of the numbers (1.0, not 1)
  // count too. The unset clip is left out rather than written as null.
  EXPECT_EQ(written.toJson().dump(), R"({"work":"/w/a.wav","volume":1.0,"speed":1.5,"keepPitch":true,"semitones":0.0})");
}

}  // namespace
}  // namespace kelvo
