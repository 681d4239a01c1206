/*
 * Works out what a project's tracks, layers and cuts add up to, and applies the edits that change
 * them. Nothing derived is cached: shown lengths give the tracks' ends, the earliest start and
 * latest end bound the project, keptCuts fits the raw cuts into those bounds, and savedLength
 * subtracts them. A change made through a shared track therefore counts from the next call on. The
 * edits write through the same shared pointers, so other holders of a track see them at once.
 */
#include "services/media_edit_model.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

constexpr double kMinPlayLength = 0.2;
constexpr double kMismatchThreshold = 0.75;

}  // namespace

bool CropRect::isUsable() const {
  const bool finite = std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom);
  // A side made as left + kMinSide may come out a hair short of it.
  constexpr double slack = 1e-9;
  return finite && left >= 0 && top >= 0 && right <= 1 && bottom <= 1 && right - left >= kMinSide - slack &&
         bottom - top >= kMinSide - slack;
}

double EditTrack::shownLength() const {
  if (extendedTo) return *extendedTo;
  if (trimmedTo) return *trimmedTo;
  return length;
}

// For a file of 10 seconds, 10.005 clears both limits, 12 sets extendedTo and 4 sets trimmedTo.
// The other limit is always cleared, since a leftover extendedTo would hide a new trim from
// shownLength. The minimum is applied first, so a file of 0.1 seconds asked for 0.05 ends up
// extended to 0.2.
void EditTrack::setPlayLength(double seconds) {
  if (!std::isfinite(seconds)) return;
  const double x = std::max(seconds, kMinPlayLength);
  if (isStill) {
    length = x;
    trimmedTo.reset();
    extendedTo.reset();
  } else if (std::abs(x - length) < 0.01) {
    trimmedTo.reset();
    extendedTo.reset();
  } else if (x > length) {
    extendedTo = x;
    trimmedTo.reset();
  } else {
    trimmedTo = x;
    extendedTo.reset();
  }
}

std::vector<TrackRef> EditProject::tracks() const {
  std::vector<TrackRef> all;
  if (video) all.push_back(video);
  all.insert(all.end(), overlays.begin(), overlays.end());
  all.insert(all.end(), audio.begin(), audio.end());
  return all;
}

bool EditProject::isEmpty() const { return !video && audio.empty() && overlays.empty(); }

// The search begins with a real track and not with 0, so a project whose first track starts at 5
// has its origin at 5, and a negative start counts too. An empty project gives 0.
double EditProject::origin() const {
  const std::vector<TrackRef> all = tracks();
  if (all.empty()) return 0;
  double smallest = all.front()->start;
  for (const TrackRef& track : all) smallest = std::min(smallest, track->start);
  return smallest;
}

double EditProject::endTime() const {
  const std::vector<TrackRef> all = tracks();
  if (all.empty()) return 0;
  double largest = all.front()->end();
  for (const TrackRef& track : all) largest = std::max(largest, track->end());
  return largest;
}

// keptCuts gives separate ranges within the span, so no second is subtracted twice. With tracks
// over 0..10 and cuts 2..5 and 4..6, the merged cut 2..6 leaves 6 seconds.
double EditProject::savedLength() const {
  double removed = 0;
  for (const TrimSection& cut : keptCuts()) removed += cut.length();
  return std::max(0.0, span() - removed);
}

// std::unique removes only equal neighbours, so the sort has to come first: layers 3, 1, 3 give 1,
// 3.
std::vector<int> EditProject::layers() const {
  std::vector<int> numbers;
  for (const TrackRef& overlay : overlays) numbers.push_back(overlay->layer);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// Goes above the highest layer in use and does not fill gaps: layers 1 and 3 give 4.
int EditProject::newLayer() const {
  const std::vector<int> numbers = layers();
  return numbers.empty() ? 1 : numbers.back() + 1;
}

// `ids` holds the last id handed out, so the first one in a new project is 1.
int EditProject::nextId() { return ++ids; }

// A missing track is reported before the length is looked at, so an empty project is told what to
// load and not that it was cut away.
std::optional<QString> EditProject::problem(bool mp3) const {
  if (mp3 && audio.empty())
    return QStringLiteral("There is no sound to save. Add an audio track, or load a video with sound.");
  if (!mp3 && !video) return QStringLiteral("There is no video to save. Load a video, or save the sound as MP3.");
  if (savedLength() < 0.2) return QStringLiteral("Everything would be cut out.");
  return std::nullopt;
}

// Compares shown lengths only; where the two tracks start plays no part. A sound of 12 seconds
// against a video of 10 gives d = 2 and names the sound as longer.
std::optional<LengthMismatch> EditProject::lengthMismatch(const TrackRef& track) const {
  if (!video || !track || track->kind != TrackKind::audio) return std::nullopt;
  const double d = track->shownLength() - video->shownLength();
  if (std::abs(d) < kMismatchThreshold) return std::nullopt;
  if (d > 0) return LengthMismatch{track, video};
  return LengthMismatch{video, track};
}

// Both pointers must be set. The opposite limit is cleared so that shownLength returns the new
// value. A still also gets a limit here, while setPlayLength would change its length and clear the
// limit.
void EditProject::fixLength(const LengthMismatch& mismatch, LengthFix fix) {
  if (fix == LengthFix::trimLonger) {
    mismatch.longer->trimmedTo = mismatch.shorter->shownLength();
    mismatch.longer->extendedTo.reset();
  } else {
    mismatch.shorter->extendedTo = mismatch.longer->shownLength();
    mismatch.shorter->trimmedTo.reset();
  }
}

// Trim, extension and volume are not taken over from `source`. The `linked` mark is what makes
// moveVideo carry the sound along.
TrackRef EditProject::addVideoSound(const EditTrack& source) {
  auto sound = std::make_shared<EditTrack>();
  sound->id = nextId();
  sound->kind = TrackKind::audio;
  sound->path = source.path;
  sound->name = QStringLiteral("Sound of ") + source.name;
  sound->length = source.length;
  sound->start = source.start;
  sound->linked = true;
  audio.push_back(sound);
  return sound;
}

std::vector<TrackRef> EditProject::onLayer(int layer) const {
  std::vector<TrackRef> found;
  for (const TrackRef& overlay : overlays)
    if (overlay->layer == layer) found.push_back(overlay);
  std::stable_sort(found.begin(), found.end(),
                   [](const TrackRef& a, const TrackRef& b) { return a->start < b->start; });
  return found;
}

// The list of layers is taken before any overlay changes, so each lookup sees the old numbers: 2,
// 5, 5, 9 become 1, 2, 2, 3.
void EditProject::tidyLayers() {
  const std::vector<int> numbers = layers();
  for (const TrackRef& overlay : overlays) {
    const auto at = std::lower_bound(numbers.begin(), numbers.end(), overlay->layer);
    overlay->layer = 1 + int(at - numbers.begin());
  }
}

bool EditProject::moveLayer(int layer, bool up) {
  const std::vector<int> numbers = layers();
  const auto at = std::find(numbers.begin(), numbers.end(), layer);
  if (at == numbers.end()) return false;
  if (up && at + 1 == numbers.end()) return false;
  if (!up && at == numbers.begin()) return false;
  // The neighbour is the next layer in use, so gaps are skipped: with layers 1 and 4, moving 1 up
  // swaps it with 4.
  const int neighbour = up ? *(at + 1) : *(at - 1);
  for (const TrackRef& overlay : overlays) {
    if (overlay->layer == layer)
      overlay->layer = neighbour;
    else if (overlay->layer == neighbour)
      overlay->layer = layer;
  }
  return true;
}

void EditProject::moveVideo(double start) {
  if (!video) return;
  // Taken before the start is overwritten, so linked sounds keep their distance: a video moved
  // from 2 to 5 takes a sound at 2.5 to 5.5.
  const double delta = start - video->start;
  video->start = start;
  for (const TrackRef& sound : audio)
    if (sound->linked) sound->start += delta;
}

// In a project over 0..10 with the playhead at 9, the cut is 3 long and may start at 7 at the
// latest, giving 7..10.
TrimSection EditProject::addCut(double playhead) {
  const double first = origin();
  const double len = std::clamp(span(), 0.5, 3.0);
  // In a project shorter than the cut, the end minus the cut lies before the origin. The max keeps
  // the clamp below from getting an upper bound under its lower one, which is undefined.
  const double latest = std::max(first, endTime() - len);
  const double s = std::isfinite(playhead) ? std::clamp(playhead, first, latest) : first;
  const TrimSection cut{s, s + len};
  cuts.push_back(cut);
  return cut;
}

std::vector<TrimSection> EditProject::keptCuts() const {
  const double first = origin();
  const double last = endTime();
  std::vector<TrimSection> inside;
  for (const TrimSection& cut : cuts) {
    const double s = std::max(cut.start, first);
    const double e = std::min(cut.end, last);
    // Drops reversed and empty cuts as well as those wholly outside the project.
    if (e > s) inside.push_back({s, e});
  }
  std::stable_sort(inside.begin(), inside.end(),
                   [](const TrimSection& a, const TrimSection& b) { return a.start < b.start; });
  std::vector<TrimSection> merged;
  for (const TrimSection& range : inside) {
    // Ranges that only touch are merged too. The max matters when a cut lies inside the one before
    // it: 1..8 followed by 2..3 must stay 1..8.
    if (!merged.empty() && range.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, range.end);
    else
      merged.push_back(range);
  }
  return merged;
}

bool usableMediaFile(const QString& path) {
  const QFileInfo info(path);
  return info.isAbsolute() && info.isFile();
}

}  // namespace kelvo
