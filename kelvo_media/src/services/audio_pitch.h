// The sound editor's pitch settings as one factor by which the sound's
// frequencies are multiplied (1 for unchanged).
#pragma once

namespace kelvo {

// (keepPitch ? 1 / speed : speed) × 2^(semitones / 12): with keepPitch a
// faster sound comes out lower (speed 2 gives 0.5), without it the factor
// follows the speed (speed 2 gives 2). It is not the preview's filter
// value: the audio engine's speed already moves the pitch by `speed`, so
// the sound editor's preview sets its pitch filter to
// audioExportPitchFactor ÷ speed and sounds as the export will.
double audioPitchFactor(bool keepPitch, double semitones, double speed);

// The pitch change an export writes (it sets the speed without moving the
// pitch) and the preview plays: with `keepPitch` only the semitones move
// it; without it the pitch also follows the speed.
double audioExportPitchFactor(bool keepPitch, double semitones, double speed);

}  // namespace kelvo
