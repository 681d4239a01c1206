/*
 * Converts the sound editor's draft between JSON and a struct. Reading starts from the struct's
 * defaults and clamps the numeric settings, so a damaged draft still opens with values in range: a
 * stored volume of 5 becomes 3.0, a missing one 1.0. The selection is only read back; toJson()
 * writes neither start nor end.
 */
#include "services/audio_edit_draft.h"

#include "services/media_drafts.h"

#include <algorithm>

namespace kelvo {

AudioEditDraft AudioEditDraft::fromJson(const Json& json) {
  AudioEditDraft draft;
  if (!json.is_object()) return draft;
  draft.work = jsonString(json, "work");
  draft.clip = jsonString(json, "clip");
  draft.volume = std::clamp(jsonNumber(json, "volume").value_or(1.0), 0.1, 3.0);
  draft.speed = std::clamp(jsonNumber(json, "speed").value_or(1.0), 0.5, 2.0);
  draft.keepPitch = jsonBool(json, "keepPitch").value_or(true);
  draft.semitones = std::clamp(jsonNumber(json, "semitones").value_or(0.0), -12.0, 12.0);
  draft.source = DraftSource::fromDraft(json);
  // A "work" of the wrong type counts as absent.
  if (!draft.work) {
    // -1 stands for no selection: AudioEditPage::open restores one only when start is at least 0
    // and below end.
    draft.start = jsonNumber(json, "start").value_or(-1.0);
    draft.end = jsonNumber(json, "end").value_or(-1.0);
  }
  return draft;
}

std::optional<QString> AudioEditDraft::unusable(const Json& json) {
  using V = MediaDrafts::Value;
  static const MediaDrafts::Check check = MediaDrafts::holdingAnyOf(
      {{"work", V::text}, {"work", V::null}, {"clip", V::text}, {"volume", V::number}, {"speed", V::number},
       {"keepPitch", V::flag}, {"semitones", V::number}, {"source", V::map}, {"start", V::number},
       {"end", V::number}});
  return check(json);
}

Json AudioEditDraft::toJson() const {
  Json json = Json::object();
  // Absent work is still written, as null, a form that unusable() lists among the draft's marks.
  json["work"] = work ? kelvo::toJson(*work) : Json();
  if (clip) json["clip"] = kelvo::toJson(*clip);
  json["volume"] = volume;
  json["speed"] = speed;
  json["keepPitch"] = keepPitch;
  json["semitones"] = semitones;
  if (source) source->putInto(json);
  return json;
}

}  // namespace kelvo
