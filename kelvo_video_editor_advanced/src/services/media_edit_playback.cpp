/*
 * Turns elapsed play time into a playhead on the project timeline and tells what is heard or shown
 * there.
 */
#include "services/media_edit_playback.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

PlaybackTick playbackTick(const EditProject& project, double playStart, long long elapsedMs) {
  PlaybackTick tick;
  tick.playStart = playStart;
  double t = playStart + double(elapsedMs) / 1000;
  // One pass is enough because keptCuts is ascending and disjoint. From play start 0, 4 seconds
  // in, a cut 3..6 moves t to 6 and play start to 2, so the same stopwatch goes on from 6.
  for (const TrimSection& cut : project.keptCuts()) {
    if (cut.start <= t && t < cut.end) {
      tick.playStart += cut.end - t;
      tick.jumped = true;
      t = cut.end;
    }
  }
  const double end = project.endTime();
  if (t >= end) {
    tick.ended = true;
    t = end;
  }
  tick.time = t;
  return tick;
}

bool playsAt(const EditTrack& track, double playhead) { return track.start <= playhead && playhead < track.end(); }

double soundOffset(const EditTrack& track, double playhead) {
  const double offset = playhead - track.start;
  if (!track.extendedTo || !(track.length > 0)) return offset;
  // fmod keeps the sign: in a file of 10 seconds, 23 gives 3, and -2 is lifted to 8.
  const double wrapped = std::fmod(offset, track.length);
  return wrapped < 0 ? wrapped + track.length : wrapped;
}

std::vector<TrackRef> overlaysAt(const EditProject& project, double playhead) {
  std::vector<TrackRef> shown;
  for (const TrackRef& overlay : project.overlays)
    if (playsAt(*overlay, playhead)) shown.push_back(overlay);
  std::stable_sort(shown.begin(), shown.end(),
                   [](const TrackRef& a, const TrackRef& b) { return a->layer < b->layer; });
  return shown;
}

}  // namespace kelvo
