// Changes the media editor page makes to its project from outside answers:
// the track sheet's answer, another editor's new file, and what the "Save
// as" choice offers.
#pragma once

#include "services/media_edit_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

// Applies the track sheet's numbers: a start (from `origin`, clamped to
// -3600..86400; the main track moves with its linked sounds), a shown
// length (clamped to 0.2..86400) and the level (volume of a sound, else
// opacity).
void applyTrackEdit(EditProject& project, const TrackRef& track, double origin, std::optional<double> start,
                    std::optional<double> length, double level);

// Points a track at the file another editor made: its length is the new
// file's, trim and extension go; a sound is no longer linked; for the main
// video its linked sounds of the old file follow it.
void replaceTrackFile(EditProject& project, const TrackRef& track, const QString& path, double length);

// "New project": no tracks, cuts or crop; the id counter stays, so later
// tracks get ids after the old ones.
void clearProject(EditProject& project);

// Takes the main track out with its linked sounds; answers the tracks
// removed (their players go too).
std::vector<TrackRef> removeMainTrack(EditProject& project);

// "Remove this track": an overlay (the layers renumbered), the main track
// (with its linked sounds) or a sound. Answers the tracks removed.
std::vector<TrackRef> removeTrack(EditProject& project, const TrackRef& track);

// One item of the "Save as" choice.
struct SaveChoice {
  bool mp3 = false;
  QString label;
  QString subtitle;  // the reason it cannot be saved so, or what it holds
  bool enabled = false;
};
std::vector<SaveChoice> saveChoices(const EditProject& project);

// The file name of a path (after its last slash or backslash) and its
// extension: what the save dialog suggests, and the name a file is added under.
struct SuggestedName {
  QString fileName;
  QString extension;
};
SuggestedName suggestedName(const QString& exported);

}  // namespace kelvo
