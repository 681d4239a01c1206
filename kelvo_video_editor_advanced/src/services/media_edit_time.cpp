/*
 * Formats times for the page and works out the ruler, zoom and rows of its timeline. These are
 * plain functions that keep no state, so rows and zoom follow the project as passed in.
 */
#include "services/media_edit_time.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvo {

QString mediaTime(double seconds) {
  // Rounded to tenths first, so 59.96 reads 1:00.0 rather than 0:60.0.
  const double x = seconds > 0 && std::isfinite(seconds) ? std::round(seconds * 10) / 10 : 0;
  const auto minutes = static_cast<long long>(x / 60);
  const double rest = x - double(minutes) * 60;
  return QStringLiteral("%1:%2").arg(minutes).arg(rest, 4, 'f', 1, QLatin1Char('0'));
}

namespace timeline {

// At 40 pixels per second a step of 1 is 40 wide and too narrow, so 2 is chosen, at 80.
double rulerStep(double pixelsPerSecond) {
  constexpr std::array<double, 9> steps{1, 2, 5, 10, 15, 30, 60, 120, 300};
  for (double step : steps)
    if (step * pixelsPerSecond >= 56) return step;
  return 600;
}

QString rulerLabel(double seconds) {
  // Rounding before the split turns 59.6 into 1:00, and -0.3 into 0:00 without a minus.
  const auto whole = static_cast<long long>(std::llround(std::abs(seconds)));
  const QString text = QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
  return seconds < 0 && whole != 0 ? QStringLiteral("-") + text : text;
}

double fitPps(const EditProject& project, double viewportWidth) {
  const double span = project.endTime() - project.origin();
  // Written as a negation so that a NaN span also takes this way out.
  if (!(span > 0)) return 8;
  return std::max(1.0, (viewportWidth - kGutter - 32) / span);
}

double zoomed(double pixelsPerSecond, bool in) {
  return std::clamp(in ? pixelsPerSecond * 1.5 : pixelsPerSecond / 1.5, kLeastPps, kMostPps);
}

int rowCount(const EditProject& project) {
  return (project.video ? 1 : 0) + int(project.layers().size()) + int(project.audio.size());
}

// Tracks are matched by address, not by id, so a copy of a track gives -1. With a main track and
// overlay layers 2 and 5, the second audio track is in row 1 + 2 + 1 = 4.
int rowOf(const EditProject& project, const EditTrack& track) {
  if (project.video.get() == &track) return 0;
  const int above = project.video ? 1 : 0;
  const std::vector<int> layers = project.layers();
  for (const TrackRef& overlay : project.overlays)
    if (overlay.get() == &track)
      return above + int(std::lower_bound(layers.begin(), layers.end(), track.layer) - layers.begin());
  for (std::size_t i = 0; i < project.audio.size(); ++i)
    if (project.audio[i].get() == &track) return above + int(layers.size()) + int(i);
  return -1;
}

}  // namespace timeline
}  // namespace kelvo
