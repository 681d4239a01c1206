/*
 * Turns new media into tracks of an EditProject and words the questions asked around that.
 * addOverlayPhotos makes its tracks through newTrack and lays them end to end on one layer;
 * photoLayerChoices offers the layer numbers it takes, with 0 for a new layer. Of these functions
 * only newTrack and addOverlayPhotos change the project.
 */
#include "services/media_edit_adding.h"

#include "services/media_edit_time.h"

#include <QRegularExpression>

#include <algorithm>

namespace kelvo {

// The pattern is tied to the end of the name: "a.JPG" matches, "a.png.mp4" does not.
bool isImageName(const QString& name) {
  static const QRegularExpression photo(QStringLiteral("\\.(jpe?g|png|webp|bmp|gif|heic)$"),
                                        QRegularExpression::CaseInsensitiveOption);
  return photo.match(name).hasMatch();
}

// Draws an id from the project but puts the track in none of its lists; that is left to the
// caller.
TrackRef newTrack(EditProject& project, TrackKind kind, const QString& path, const QString& name, double length,
                  double start) {
  auto track = std::make_shared<EditTrack>();
  track->id = project.nextId();
  track->kind = kind;
  track->path = path;
  track->name = name;
  track->length = length;
  track->start = start;
  return track;
}

std::vector<TrackRef> addOverlayPhotos(EditProject& project, const std::vector<PhotoPick>& photos, double seconds,
                                       int layerChoice, double playhead) {
  std::vector<TrackRef> added;
  if (photos.empty() || !project.video) return added;
  int layer = layerChoice;
  double start = playhead;
  if (layerChoice <= 0) {
    layer = project.newLayer();
  } else {
    const std::vector<TrackRef> on = project.onLayer(layerChoice);
    // A chosen layer without photos falls back on the playhead.
    if (!on.empty()) start = on.back()->end();
  }
  // With the playhead at 4, a video ending at 10 and three photos, each gets (10 - 4) / 3 = 2. A
  // start past the video's end gives a negative share, which the 0.5 floor catches. The early
  // return above rules out a division by zero.
  if (seconds <= 0) seconds = std::max(0.5, (project.video->end() - start) / double(photos.size()));
  for (const PhotoPick& photo : photos) {
    TrackRef still = newTrack(project, TrackKind::video, photo.path, photo.name, seconds, start);
    still->isStill = true;
    still->layer = layer;
    project.overlays.push_back(still);
    added.push_back(still);
    start += seconds;
  }
  return added;
}

double mainPhotoSeconds(const EditProject& project, double seconds, int count) {
  if (seconds > 0) return seconds;
  const double span = project.audio.empty() ? 0 : project.endTime() - project.origin();
  // Sounds spanning 12 with four photos give 3 each; no sounds, or a count of 0, give 5.
  return span > 0.5 && count > 0 ? span / count : 5;
}

QString slideshowName(int count) { return QStringLiteral("%1 photos").arg(count); }

LengthQuestion lengthQuestion(const EditProject& project, const LengthMismatch& mismatch) {
  const auto what = [&](const TrackRef& track) {
    // Compares track references, not names, so a sound named like the video is still quoted by its
    // name.
    return track == project.video ? QStringLiteral("The video") : QStringLiteral("\"%1\"").arg(track->name);
  };
  LengthQuestion question;
  question.title = QStringLiteral("The lengths differ");
  question.content = what(mismatch.longer) + QStringLiteral(" runs ") + mediaTime(mismatch.longer->shownLength()) +
                     QStringLiteral(", ") + what(mismatch.shorter).toLower() + QStringLiteral(" runs ") +
                     mediaTime(mismatch.shorter->shownLength()) + QLatin1Char('.');
  question.leave = QStringLiteral("Leave them");
  question.trim = QStringLiteral("Trim ") + what(mismatch.longer).toLower();
  question.extend = mismatch.shorter == project.video ? QStringLiteral("Extend the video (hold the last frame)")
                                                      : QStringLiteral("Extend the sound (repeat it)");
  return question;
}

std::vector<LayerChoice> photoLayerChoices(const EditProject& project) {
  std::vector<LayerChoice> choices;
  const std::vector<int> layers = project.layers();
  const double origin = project.origin();
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    // on.back() below needs at least one photo here, so layers() must list no empty layer.
    const std::vector<TrackRef> on = project.onLayer(*layer);
    LayerChoice choice;
    choice.value = *layer;
    choice.badge = QStringLiteral("#%1").arg(*layer);
    choice.label = QStringLiteral("After the photos on layer #%1").arg(*layer);
    // Track times include the project's origin. With an origin of 3, an end at 15 is shown as 12.
    choice.subtitle = QStringLiteral("%1 there, ending at %2").arg(on.size()).arg(mediaTime(on.back()->end() - origin));
    choices.push_back(choice);
  }
  choices.push_back({0, QString(), QStringLiteral("A new photo layer"),
                     QStringLiteral("#%1, on top, from the playhead").arg(project.newLayer())});
  return choices;
}

// Empty segments are skipped, so "/a/b/" gives "b" and a bare "/" gives "Link".
QString linkName(const QUrl& link) {
  const QStringList segments = link.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return segments.isEmpty() ? QStringLiteral("Link") : segments.back();
}

}  // namespace kelvo
