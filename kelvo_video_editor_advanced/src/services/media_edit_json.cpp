// The stored form of a project. Reading is a plain function over parsed
// JSON: it never throws, skips what it cannot use and keeps every number
// that later reaches a clamp, a division or an FFmpeg graph finite and in
// range.
#include "services/media_edit_model.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// Ids and layers are kept far from the ends of int, so handing out the
// next one never overflows.
constexpr std::int64_t kLargestStoredNumber = 1'000'000'000;

// An empty optional is written as an explicit null, so a stored track has its trimmedTo and
// extendedTo keys even when neither is set.
Json optionalNumber(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// NaN and infinity are treated like a missing key. This has to happen before a caller clamps,
// because std::clamp hands NaN through unchanged.
std::optional<double> finiteNumber(const Json& map, const char* key) {
  const std::optional<double> value = jsonNumber(map, key);
  if (value && std::isfinite(*value)) return value;
  return std::nullopt;
}

// Zero is refused along with the negatives. In EditTrack::fromJson a length of 0 therefore refuses
// the whole track, while a trimmedTo of 0 only loses the trim.
std::optional<double> positiveNumber(const Json& map, const char* key) {
  const std::optional<double> value = finiteNumber(map, key);
  if (value && *value > 0) return value;
  return std::nullopt;
}

// The range is checked on the 64-bit value, before the cast: 3000000000 gives nothing instead of
// an int it does not fit.
std::optional<int> boundedInteger(const Json& map, const char* key) {
  const std::optional<std::int64_t> value = jsonInteger(map, key);
  if (value && *value >= -kLargestStoredNumber && *value <= kLargestStoredNumber) return int(*value);
  return std::nullopt;
}

bool exactlyTrue(const Json& map, const char* key) { return jsonBool(map, key).value_or(false); }

// The element types are checked first because get throws on a value that is not a number. A crop
// that breaks the rules is dropped, not repaired: [0, 0, 0.03, 1] is narrower than the smallest
// side of 0.05 and gives nothing.
std::optional<CropRect> cropFromJson(const Json& value) {
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  for (const Json& side : value)
    if (!side.is_number()) return std::nullopt;
  const CropRect crop{value[0].get<double>(), value[1].get<double>(), value[2].get<double>(),
                      value[3].get<double>()};
  if (!crop.isUsable()) return std::nullopt;
  return crop;
}

}  // namespace

Json TrimSection::toJson() const { return Json::array({start, end}); }

// The tests run from left to right, so the elements are read only once the value is known to be a
// list of two.
std::optional<TrimSection> TrimSection::fromJson(const Json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
  const TrimSection cut{value[0].get<double>(), value[1].get<double>()};
  if (!std::isfinite(cut.start) || !std::isfinite(cut.end)) return std::nullopt;
  return cut;
}

Json EditTrack::toJson() const {
  Json map = Json::object();
  map["id"] = id;
  map["kind"] = std::string(kTrackKindNames.name(kind));
  map["path"] = kelvo::toJson(path);
  map["name"] = kelvo::toJson(name);
  map["length"] = length;
  map["start"] = start;
  map["volume"] = volume;
  map["trimmedTo"] = optionalNumber(trimmedTo);
  map["extendedTo"] = optionalNumber(extendedTo);
  map["linked"] = linked;
  map["isStill"] = isStill;
  // Opacity and layer are written only when they differ from what fromJson assumes for a missing
  // key, 1 and 0, so leaving them out loses nothing. Changing a default on one side means changing
  // it on the other.
  if (opacity < 1) map["opacity"] = opacity;
  if (layer != 0) map["layer"] = layer;
  return map;
}

std::optional<EditTrack> EditTrack::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<int> id = boundedInteger(value, "id");
  const std::optional<QString> path = jsonString(value, "path");
  const std::optional<QString> name = jsonString(value, "name");
  const std::optional<double> length = positiveNumber(value, "length");
  const std::optional<QString> kindName = jsonString(value, "kind");
  // These five values have no usable default, so one missing or unusable value refuses the whole
  // track. The fields read further down fall back one by one instead.
  if (!id || !path || !name || !length || !kindName) return std::nullopt;
  const std::optional<TrackKind> kind = kTrackKindNames.find(kindName->toStdString());
  if (!kind) return std::nullopt;

  EditTrack track;
  track.id = *id;
  track.kind = *kind;
  track.path = *path;
  track.name = *name;
  track.length = *length;
  track.start = finiteNumber(value, "start").value_or(0);
  // A missing volume becomes 1 and a stored 3.5 becomes 2.
  track.volume = std::clamp(finiteNumber(value, "volume").value_or(1), 0.0, 2.0);
  // A stored map may carry both trimmedTo and extendedTo. Both are kept, and shownLength then lets
  // extendedTo win.
  track.trimmedTo = positiveNumber(value, "trimmedTo");
  track.extendedTo = positiveNumber(value, "extendedTo");
  track.linked = exactlyTrue(value, "linked");
  track.isStill = exactlyTrue(value, "isStill");
  track.opacity = std::clamp(finiteNumber(value, "opacity").value_or(1), 0.0, 1.0);
  // A layer of -4 is raised to 0. One beyond the stored limit has already come back from
  // boundedInteger as nothing, so it becomes 0 too, not the largest layer.
  track.layer = std::clamp(boundedInteger(value, "layer").value_or(0), 0, int(kLargestStoredNumber));
  return track;
}

// The track lists must hold no null pointers, since their entries are dereferenced here without a
// test; only the main track may be null.
Json EditProject::toJson() const {
  Json map = Json::object();
  map["video"] = video ? video->toJson() : Json(nullptr);
  Json sounds = Json::array();
  for (const TrackRef& track : audio) sounds.push_back(track->toJson());
  map["audio"] = std::move(sounds);
  if (!overlays.empty()) {
    Json pictures = Json::array();
    for (const TrackRef& track : overlays) pictures.push_back(track->toJson());
    map["overlays"] = std::move(pictures);
  }
  Json stored = Json::array();
  // The cuts are stored as made, not as keptCuts cleans them, so a cut that lies outside the
  // project now can take effect again once the tracks move.
  for (const TrimSection& cut : cuts) stored.push_back(cut.toJson());
  map["cuts"] = std::move(stored);
  map["ids"] = ids;
  if (crop) map["crop"] = Json::array({crop->left, crop->top, crop->right, crop->bottom});
  return map;
}

// Reads the tracks first, then cuts and crop, and settles the ids last, when it is known which
// tracks stay. `exists` is called for each track that parses and must hold a callable, because
// calling an empty std::function throws.
EditProject EditProject::fromJson(const Json& map, const std::function<bool(const QString&)>& exists) {
  EditProject project;
  if (!map.is_object()) return project;
  const auto readTrack = [&](const Json& value) -> TrackRef {
    std::optional<EditTrack> track = EditTrack::fromJson(value);
    if (!track || !exists(track->path)) return nullptr;
    return std::make_shared<EditTrack>(std::move(*track));
  };
  // A missing key and a value that is not a list both give null, and the caller skips that part.
  // The pointer leads into `map`, so it is valid only as long as `map` is.
  const auto listAt = [&](const char* key) -> const Json* {
    const auto found = map.find(key);
    return found != map.end() && found->is_array() ? &*found : nullptr;
  };

  // A null stored for "no main track" is not an object, so readTrack turns it back into a null
  // pointer.
  if (const auto found = map.find("video"); found != map.end()) project.video = readTrack(*found);
  if (const Json* list = listAt("audio"))
    for (const Json& value : *list)
      if (TrackRef track = readTrack(value)) project.audio.push_back(std::move(track));
  if (const Json* list = listAt("overlays"))
    for (const Json& value : *list)
      if (TrackRef track = readTrack(value)) {
        // Layer 0 belongs to the main and audio tracks, and an overlay stored without a layer
        // reads as 0, so it is lifted to 1.
        track->layer = std::max(track->layer, 1);
        project.overlays.push_back(std::move(track));
      }
  if (const Json* list = listAt("cuts"))
    for (const Json& value : *list)
      if (std::optional<TrimSection> cut = TrimSection::fromJson(value)) project.cuts.push_back(*cut);
  if (const auto found = map.find("crop"); found != map.end()) project.crop = cropFromJson(*found);

  const std::vector<TrackRef> kept = project.tracks();
  // The counter must reach the largest id in use before nextId is called below, or a new id could
  // match a track further on. With a stored counter of 3 and track ids 5, 5 and 2 it starts at 5,
  // the second 5 becomes 6, and 2 stays.
  int largest = std::max(0, boundedInteger(map, "ids").value_or(0));
  for (const TrackRef& track : kept) largest = std::max(largest, track->id);
  project.ids = largest;
  // Players and sheets find tracks by id: a repeated id gets a new one.
  QSet<int> seen;
  // The pointers in `kept` are the project's own, so a new id set here reaches the project. The
  // first holder in the order of tracks() keeps its id.
  for (const TrackRef& track : kept) {
    if (seen.contains(track->id)) track->id = project.nextId();
    seen.insert(track->id);
  }

  // With no track left there is no span for a cut to lie in. The crop and the id counter stay as
  // read.
  if (project.isEmpty()) project.cuts.clear();
  return project;
}

}  // namespace kelvo
