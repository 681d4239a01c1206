#include "services/audio_pitch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

struct PitchCase {
  bool keepPitch;
  double semitones;
  double speed;
  double preview;   // the pitch filter's factor over the engine's speed
  double exported;  // the pitch the export gives: only semitones with keepPitch
};

TEST(AudioPitch, PreviewFactorAndExportFactor) {
  const PitchCase cases[] = {
      {true, 0, 1, 1, 1},
      {true, 0, 2, 0.5, 1},
      {false, 0, 2, 2, 2},
      {true, 12, 1, 2, 2},
      {false, -12, 1, 0.5, 0.5},
      {true, 7, 1.5, std::pow(2.0, 7.0 / 12) / 1.5, std::pow(2.0, 7.0 / 12)},
      {false, 12, 0.5, 1, 1},
  };
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keepPitch << " " << c.semitones << " " << c.speed);
    EXPECT_NEAR(audioPitchFactor(c.keepPitch, c.semitones, c.speed), c.preview, 1e-12);
    EXPECT_NEAR(audioExportPitchFactor(c.keepPitch, c.semitones, c.speed), c.exported, 1e-12);
  }
  EXPECT_NEAR(audioPitchFactor(true, 7, 1.5), 0.9988, 1e-4);
}

}  // namespace
}  // namespace kelvo
