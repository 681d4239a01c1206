// The media editor's playback arithmetic, apart from its players: where a
// tick lands on the project timeline (jumping over the kept cuts), and
// where a track's file is when the playhead enters it.
#pragma once

#include "services/media_edit_model.h"

#include <vector>

namespace kelvo {

struct PlaybackTick {
  double time = 0;        // the playhead
  double playStart = 0;   // moved forward by every jump
  bool jumped = false;    // a cut was jumped: every player pauses and starts again
  bool ended = false;     // the project's end was reached (time is the end)
};

// The tick of a stopwatch that has run `elapsedMs` since play start: each
// kept cut that holds the time moves it (and play start) to the cut's end.
PlaybackTick playbackTick(const EditProject& project, double playStart, long long elapsedMs);

// Whether the playhead lies within the track: start <= t < end.
bool playsAt(const EditTrack& track, double playhead);

// Where in its file a sound track is at the playhead: an extended track
// loops, so the offset wraps at the file's length (never negative).
double soundOffset(const EditTrack& track, double playhead);

// The visible overlays at the playhead, lowest layer first.
std::vector<TrackRef> overlaysAt(const EditProject& project, double playhead);

}  // namespace kelvo
