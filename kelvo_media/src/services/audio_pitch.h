// The sound editor's pitch settings as one factor by which the sound's
// frequencies are multiplied (1 for unchanged).
#pragma once

namespace kelvo {

// For the live preview, where the audio engine's speed already moves the
// pitch by `speed`: the pitch filter's factor, so that with `keepPitch` the
// preview keeps its pitch at any speed (speed 2 gives 0.5) and without it
// the pitch follows the speed (speed 2 gives 2). Each semitone multiplies
// the factor by the twelfth root of 2.
double audioPitchFactor(bool keepPitch, double semitones, double speed);

// For an export, which sets the speed without moving the pitch: the pitch
// change the preview promises. With `keepPitch` only the semitones move it;
// without it the pitch also follows the speed.
double audioExportPitchFactor(bool keepPitch, double semitones, double speed);

}  // namespace kelvo
