// The media editor's rules for new media: which names are photos, where
// photos go and how long they show, the texts of the length question and
// of the photo layer choice, and the name a link's file is added under.
#pragma once

#include "services/media_edit_model.h"

#include <QString>
#include <QUrl>

#include <vector>

namespace kelvo {

// A photo to add: its display name and its path.
struct PhotoPick {
  QString name;
  QString path;
};

// Whether a file name ends with a photo extension (any letter case).
bool isImageName(const QString& name);

// A new track with the next id and the starting values of a new file.
TrackRef newTrack(EditProject& project, TrackKind kind, const QString& path, const QString& name, double length,
                  double start);

// Adds photos as overlays over the main video: `layerChoice` 0 starts a new
// layer at the playhead, L continues after the last photo on layer L.
// `seconds` of 0 or less shares the time to the main track's end (at least
// 0.5 each). Answers the tracks added, in order.
std::vector<TrackRef> addOverlayPhotos(EditProject& project, const std::vector<PhotoPick>& photos, double seconds,
                                       int layerChoice, double playhead);

// How long each of `count` photos shows as the main track: `seconds`, or
// for 0 or less the span of the sounds shared out when it is above 0.5,
// else 5.
double mainPhotoSeconds(const EditProject& project, double seconds, int count);

// The name of a slideshow of `count` photos: "3 photos".
QString slideshowName(int count);

// The question asked when a new video and a sound differ in length.
struct LengthQuestion {
  QString title;
  QString content;
  QString leave;
  QString trim;    // answers LengthFix::trimLonger
  QString extend;  // answers LengthFix::extendShorter
};
LengthQuestion lengthQuestion(const EditProject& project, const LengthMismatch& mismatch);

// The photo layer choices, highest layer first, then a new layer (value 0).
struct LayerChoice {
  int value = 0;
  QString badge;  // "#2"; empty for the new layer
  QString label;
  QString subtitle;
};
std::vector<LayerChoice> photoLayerChoices(const EditProject& project);

// The name a link's file is added under: its last path segment, or "Link".
QString linkName(const QUrl& link);

}  // namespace kelvo
