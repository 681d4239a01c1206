/*
 * Holds the chosen months, folders, places and the dual-only switch, and tests entries against
 * them. The constructor removes duplicates and builds the month set, and both fromJson and
 * copyWith go through it, so each set of filters they produce has the same form. Reading is
 * lenient: values of the wrong type are skipped instead of failing the whole load.
 */
#include "ui/camera_filters.h"

#include "services/places/media_places.h"

#include <algorithm>
#include <limits>

namespace kelvo {
namespace {

// Keeps the first of equal values in their original order, which is also the order toJson writes;
// a sort would lose it.
template <class T>
std::vector<T> distinct(std::vector<T> values) {
  std::vector<T> kept;
  kept.reserve(values.size());
  for (T& value : values)
    if (std::find(kept.begin(), kept.end(), value) == kept.end()) kept.push_back(std::move(value));
  return kept;
}

// A missing name or a value that is not an array gives an empty list, and elements that are not
// strings are passed over.
std::vector<QString> textsOf(const Json& object, const char* name) {
  std::vector<QString> texts;
  const auto found = object.find(name);
  if (found == object.end() || !found->is_array()) return texts;
  for (const Json& element : *found)
    if (element.is_string()) texts.push_back(QString::fromStdString(element.get<std::string>()));
  return texts;
}

std::vector<int> monthsOf(const Json& object) {
  std::vector<int> months;
  const auto found = object.find("months");
  if (found == object.end() || !found->is_array()) return months;
  for (const Json& element : *found) {
    // Tested first because is_number_integer is also true for unsigned values, and a very large
    // one would not fit the signed read. Numbers outside int, and fractions such as 1.5, are left
    // out.
    if (element.is_number_unsigned()) {
      const auto value = element.get<std::uint64_t>();
      if (value <= std::uint64_t(std::numeric_limits<int>::max())) months.push_back(int(value));
    } else if (element.is_number_integer()) {
      const auto value = element.get<std::int64_t>();
      if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        months.push_back(int(value));
    }
  }
  return months;
}

Json textArray(const std::vector<QString>& texts) {
  Json array = Json::array();
  for (const QString& text : texts) array.push_back(text.toStdString());
  return array;
}

bool holds(const std::vector<QString>& texts, const QString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

// monthSet_ is filled from months_, not from the parameter, which has been moved from. Members are
// initialised in the order they are declared, so months_ has to be declared before it.
CameraFilters::CameraFilters(std::vector<int> months, std::vector<QString> folders, std::vector<QString> places,
                             bool dualOnly)
    : months_(distinct(std::move(months))),
      folders_(distinct(std::move(folders))),
      places_(distinct(std::move(places))),
      monthSet_(months_.begin(), months_.end()),
      dualOnly_(dualOnly) {}

CameraFilters CameraFilters::fromJson(const Json& value) {
  if (!value.is_object()) return {};
  const auto dual = value.find("dualOnly");
  return CameraFilters(monthsOf(value), textsOf(value, "folders"), textsOf(value, "places"),
                       dual != value.end() && dual->is_boolean() && dual->get<bool>());
}

Json CameraFilters::toJson() const {
  Json json = Json::object();
  json["months"] = Json(months_);
  json["folders"] = textArray(folders_);
  json["places"] = textArray(places_);
  // Written only when set; fromJson reads a missing value as false, so the round trip holds.
  if (dualOnly_) json["dualOnly"] = true;
  return json;
}

// An unset change keeps the current value, while an empty list that is set clears that filter.
CameraFilters CameraFilters::copyWith(Changes changes) const {
  return CameraFilters(changes.months ? std::move(*changes.months) : months_,
                       changes.folders ? std::move(*changes.folders) : folders_,
                       changes.places ? std::move(*changes.places) : places_,
                       changes.dualOnly.value_or(dualOnly_));
}

bool CameraFilters::any() const {
  return dualOnly_ || !months_.empty() || !folders_.empty() || !places_.empty();
}

bool CameraFilters::passes(const CameraEntry& entry) const { return passes(entry, MediaPlaces::instance()); }

// An entry must meet every condition. The folder test compares with the one constant kRollFolder,
// so a folder choice without it rejects every entry. The place lookup comes last and only when
// places are chosen; an entry with no known place then fails.
bool CameraFilters::passes(const CameraEntry& entry, const MediaPlaces& places) const {
  if (dualOnly_ && !entry.item().pairId()) return false;
  if (!inMonths(monthSet_, entry.date())) return false;
  if (!folders_.empty() && !holds(folders_, kRollFolder)) return false;
  if (places_.empty()) return true;
  const std::optional<QString> place = places.placeOf(entry.id());
  return place && holds(places_, *place);
}

QString sortLabel(CameraSortBy by, bool ascending) {
  return label(by) + QStringLiteral(" ") + (ascending ? QStringLiteral("↑") : QStringLiteral("↓"));
}

}  // namespace kelvo
