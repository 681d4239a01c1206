#include "services/stored_roll.h"

#include "services/timed_words.h"

#include "json_files.h"
#include "local_time_text.h"

namespace kelvo {
namespace {

// Whether every field of the stored item reads as it was stored: an item
// whose time or words do not read would be listed as taken now, or without
// its words, and stored that way.
bool readsWhole(const Json& element) {
  const auto takenAt = element.find("takenAt");
  if (takenAt == element.end() || !takenAt->is_string() ||
      !parseIsoTime(QString::fromStdString(takenAt->get<std::string>())))
    return false;
  const auto words = element.find("words");
  if (words == element.end()) return true;
  const std::optional<std::vector<TimedWords>> read = TimedWords::listFromJson(*words);
  return read && read->size() == words->size();
}

}  // namespace

StoredRoll readStoredRoll(const std::optional<QString>& text) {
  StoredRoll read;
  const std::optional<Json> parsed = text ? parseJson(text->toStdString()) : std::nullopt;
  if (!parsed || !parsed->is_array()) {
    read.damaged = true;
    return read;
  }
  for (const Json& element : *parsed) {
    std::optional<CameraItem> item = CameraItem::fromJson(element);
    if (item && readsWhole(element))
      read.items.push_back(std::move(*item));
    else
      read.damaged = true;
  }
  return read;
}

}  // namespace kelvo
