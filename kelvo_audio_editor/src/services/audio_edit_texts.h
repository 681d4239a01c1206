// The sound editor's small rules, free of widgets: time and setting texts,
// zooming the view window and the preview's pitch-filter value (the
// working folder's fingerprint comes with services/sound_edit_work.h).
#pragma once

#include "services/sound_edit_work.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace kelvo {

// "m:ss.t": minutes without an hour part, tenths truncated (61 234 gives 1:01.2).
QString soundTime(double ms);
// Two decimals without trailing zeros, then "×": 1.5 gives 1.5×, 2 gives 2×.
QString soundSpeedLabel(double speed);
// "As recorded", "+1 semitone", "−3 semitones" (with the minus sign U+2212).
QString soundPitchLabel(double semitones);
// Whole decibels with their sign: "+6 dB", "0 dB", "-3 dB".
QString soundDbLabel(double db);
// "100% · 1× · As recorded".
QString soundOutputSummary(double volume, double speed, double semitones);

// The view window scaled by `factor` around its centre, kept inside the sound.
std::pair<std::int64_t, std::int64_t> zoomedView(std::pair<std::int64_t, std::int64_t> view, double factor,
                                                 std::int64_t length);

// The preview's pitch-filter value: the voice already moves the pitch by
// its speed, so the filter brings the heard pitch to what the export will
// write (audioExportPitchFactor), clamped to 0.25..4.
double previewPitchFilter(bool keepPitch, double semitones, double speed);

}  // namespace kelvo
