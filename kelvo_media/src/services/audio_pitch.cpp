/*
 * Multiplies a speed term by an equal-tempered semitone term: at speed 1, 12 semitones give 2 and
 * -12 give 0.5.
 */
#include "services/audio_pitch.h"

#include <cmath>

namespace kelvo {
namespace {

double semitoneFactor(double semitones) { return std::pow(2.0, semitones / 12.0); }

}  // namespace

double audioPitchFactor(bool keepPitch, double semitones, double speed) {
  return (keepPitch ? 1.0 / speed : speed) * semitoneFactor(semitones);
}

double audioExportPitchFactor(bool keepPitch, double semitones, double speed) {
  return (keepPitch ? 1.0 : speed) * semitoneFactor(semitones);
}

}  // namespace kelvo
