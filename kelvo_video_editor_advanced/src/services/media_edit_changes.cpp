/*
 * Carries answers from outside the editor into an EditProject: edited numbers, replaced files and
 * removed tracks. Tracks are told apart by reference, and the main video is a special case
 * throughout because its linked sounds move, change file and go with it. The last two functions
 * change nothing and only word what can be saved and under which name.
 */
#include "services/media_edit_changes.h"

#include "services/media_edit_time.h"

#include <algorithm>

namespace kelvo {

void applyTrackEdit(EditProject& project, const TrackRef& track, double origin, std::optional<double> start,
                    std::optional<double> length, double level) {
  if (start) {
    // The clamp applies to the start as entered, before the origin is added: with an origin of 10,
    // a start of -2 puts the track at 8.
    const double at = origin + std::clamp(*start, -3600.0, EditTrack::kLongestPlay);
    if (track == project.video)
      project.moveVideo(at);
    else
      track->start = at;
  }
  if (length) track->setPlayLength(std::clamp(*length, 0.2, EditTrack::kLongestPlay));
  if (track->kind == TrackKind::audio)
    track->volume = level;
  else
    track->opacity = level;
}

void replaceTrackFile(EditProject& project, const TrackRef& track, const QString& path, double length) {
  // Copied before repoint overwrites the path, since the loop below finds the linked sounds by it.
  // A linked sound that already plays another file is left alone.
  const QString old = track->path;
  const auto repoint = [&](EditTrack& t) {
    t.path = path;
    t.length = length;
    t.trimmedTo.reset();
    t.extendedTo.reset();
  };
  repoint(*track);
  // Once unlinked, the sound stays when removeMainTrack takes the video out.
  if (track->kind == TrackKind::audio) track->linked = false;
  if (track == project.video)
    for (const TrackRef& sound : project.audio)
      if (sound->linked && sound->path == old) repoint(*sound);
}

void clearProject(EditProject& project) {
  project.video.reset();
  project.audio.clear();
  project.overlays.clear();
  project.cuts.clear();
  project.crop.reset();
}

std::vector<TrackRef> removeMainTrack(EditProject& project) {
  std::vector<TrackRef> removed;
  if (!project.video) return removed;
  removed.push_back(project.video);
  // The predicate also collects the linked sounds as it erases them, so they follow the video in
  // the answer.
  std::erase_if(project.audio, [&](const TrackRef& sound) {
    if (sound->linked) removed.push_back(sound);
    return sound->linked;
  });
  project.video.reset();
  return removed;
}

std::vector<TrackRef> removeTrack(EditProject& project, const TrackRef& track) {
  if (track == project.video) return removeMainTrack(project);
  if (std::erase(project.overlays, track) > 0) {
    project.tidyLayers();
    return {track};
  }
  if (std::erase(project.audio, track) > 0) return {track};
  // A track the project does not hold changes nothing and gives an empty answer.
  return {};
}

std::vector<SaveChoice> saveChoices(const EditProject& project) {
  const std::optional<QString> video = project.problem(false);
  const std::optional<QString> sound = project.problem(true);
  return {
      {false, QStringLiteral("Video with sound (MP4)"),
       video.value_or(QStringLiteral("About ") + mediaTime(project.savedLength()) +
                      QStringLiteral(", every sound mixed in")),
       !video},
      {true, QStringLiteral("Sound only (MP3)"),
       sound.value_or(QStringLiteral("The video's sound and the other sounds, mixed")), !sound},
  };
}

// "C:\out\a.b.mp4" gives "a.b.mp4" and "mp4". Without a slash the search yields -1, so the whole
// text is the name.
SuggestedName suggestedName(const QString& exported) {
  const qsizetype slash = std::max(exported.lastIndexOf(QLatin1Char('/')), exported.lastIndexOf(QLatin1Char('\\')));
  const QString fileName = exported.mid(slash + 1);
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return {fileName, dot < 0 ? QString() : fileName.mid(dot + 1)};
}

}  // namespace kelvo
