// The media editor's project: at most one main track (a video, a still
// photo or a slideshow video), audio tracks, photo overlays on numbered
// layers, cuts taken out of the result and one crop rectangle, with the
// rules that keep lengths, layers and cuts consistent, its JSON form (the
// editor's draft) and the FFmpeg argument list that renders it.
//
// All times are seconds on one project timeline. The page owns the project;
// tracks are shared objects so players and sheets keep them by reference
// (and key them by `id`) while the page changes their fields in place.
#pragma once

#include "enum_names.h"
#include "json_files.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

// The editor keeps its project in the draft store under this kind and source.
inline constexpr const char* kMediaEditorDraftKind = "media_editor";
inline constexpr const char* kMediaEditorDraftSource = "project";

enum class TrackKind { video, audio };

inline constexpr EnumNames<TrackKind, 2> kTrackKindNames{{{
    {TrackKind::video, "video"},
    {TrackKind::audio, "audio"},
}}};

// The two answers to a length mismatch between the main track and a sound.
enum class LengthFix { extendShorter, trimLonger };

// One time range cut out of the output. Stored as made: cuts may overlap,
// lie outside the project or be reversed; `keptCuts` cleans them.
struct TrimSection {
  double start = 0;
  double end = 0;
  double length() const { return end - start; }
  bool operator==(const TrimSection&) const = default;

  Json toJson() const;
  // A section for a list of exactly two finite numbers, else nothing.
  static std::optional<TrimSection> fromJson(const Json& value);
};

// What the main video's file tells of its pictures, for the export.
struct MainPicture {
  bool squarePixels = true;   // also when its file does not say
  bool constantRate = false;  // known to be constant: its stated and average rates agree
};

// Left, top, right and bottom as fractions 0..1 of the main picture.
struct CropRect {
  double left = 0;
  double top = 0;
  double right = 1;
  double bottom = 1;
  bool operator==(const CropRect&) const = default;

  // The smallest width and height a crop may have.
  static constexpr double kMinSide = 0.05;
  // Inside the picture and at least kMinSide wide and high.
  bool isUsable() const;
};

struct EditTrack {
  int id = 0;
  TrackKind kind = TrackKind::video;
  QString path;
  QString name;
  bool isStill = false;
  double length = 0;  // a file's own duration; a still's display length
  double opacity = 1;
  int layer = 0;  // 0: main or audio; 1 or more: an overlay
  double start = 0;
  double volume = 1;
  std::optional<double> trimmedTo;
  std::optional<double> extendedTo;
  bool linked = false;  // the main video's own sound

  // The longest a track may be shown for, and the farthest its start may
  // move from the project's origin, by the editor's own controls.
  static constexpr double kLongestPlay = 86400;

  // extendedTo, else trimmedTo, else length.
  double shownLength() const;
  double end() const { return start + shownLength(); }

  // Sets the shown length: at least 0.2; a still changes its length, a file
  // is trimmed or extended (or plays whole within 0.01 of its length). A
  // value that is not finite changes nothing.
  void setPlayLength(double seconds);

  Json toJson() const;
  // A track for a map with an integer "id", string "path" and "name", a
  // positive finite "length" and a known "kind"; else nothing.
  static std::optional<EditTrack> fromJson(const Json& value);
};

using TrackRef = std::shared_ptr<EditTrack>;

struct LengthMismatch {
  TrackRef longer;
  TrackRef shorter;
};

class EditProject {
 public:
  TrackRef video;
  std::vector<TrackRef> audio;
  std::vector<TrackRef> overlays;
  std::vector<TrimSection> cuts;
  int ids = 0;
  std::optional<CropRect> crop;

  // The main track, then the overlays, then the audio tracks.
  std::vector<TrackRef> tracks() const;
  bool isEmpty() const;
  double origin() const;
  double endTime() const;
  double span() const { return endTime() - origin(); }
  double savedLength() const;
  std::vector<int> layers() const;
  int newLayer() const;

  int nextId();
  // Why saving cannot start, or nothing.
  std::optional<QString> problem(bool mp3) const;
  std::optional<LengthMismatch> lengthMismatch(const TrackRef& track) const;
  static void fixLength(const LengthMismatch& mismatch, LengthFix fix);
  TrackRef addVideoSound(const EditTrack& video);
  std::vector<TrackRef> onLayer(int layer) const;
  void tidyLayers();
  bool moveLayer(int layer, bool up);
  void moveVideo(double start);
  TrimSection addCut(double playhead);
  // The cuts that take effect: inside the project, disjoint, ascending.
  std::vector<TrimSection> keptCuts() const;

  Json toJson() const;
  // Reads a stored project; never throws. `exists` answers whether a
  // track's file is still usable; tracks that fail it are left out.
  static EditProject fromJson(const Json& map, const std::function<bool(const QString&)>& exists);

  // The export: the complete FFmpeg argument list writing `out` as an MP3
  // (sound only) or an MP4 whose video is encoded with `encoder`. A main
  // picture whose pixels are not square is first scaled to square pixels,
  // so overlays and the crop fit it as the preview shows it. The pictures
  // kept around the cuts are numbered at the frame rate only when the main
  // video's rate is known to be constant (a still's always is); otherwise
  // each keeps its own time, moved back by the cuts before it.
  QStringList ffmpegArgs(const QString& out, bool mp3, const QStringList& encoder,
                         const MainPicture& main = {}) const;
  // The kept cuts as one FFmpeg expression of output seconds; "" for none.
  QString cutExpression() const;
};

namespace media_edit_internal {
// x rounded to three decimals, written with exactly three: 0.500, -0.250.
QString n(double x);
}  // namespace media_edit_internal

// Whether a stored track's file may be used: an absolute path of an
// existing regular file.
bool usableMediaFile(const QString& path);

}  // namespace kelvo
