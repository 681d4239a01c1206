/*
 * Turns searches into JSON and back, keeps the list of saved ones, and makes the texts and entry
 * lists shown around a search. Reading is lenient field by field: a missing or unusable member
 * falls back to a default, and only text that is not JSON at all throws. The current search and a
 * saved one share the same fields, a saved one adding its name, so one set of readers serves both.
 * Search hits carry only keys, which are matched against the present camera roll to get entries to
 * show.
 */
#include "ui/search_forms.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace kelvo {
namespace {

QString counted(long long n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

// "1 month", "2 months".
QString countedNoun(std::size_t n, const char* noun) {
  return counted(qint64(n)) + QLatin1Char(' ') + QLatin1String(noun) + (n == 1 ? QString() : QStringLiteral("s"));
}

// An unknown name gives the same answer as a missing one, no sort, and the direction is then not
// looked at.
std::optional<CameraSortBy> sortOf(const Json& form) {
  const auto by = form.find("sortBy");
  if (by == form.end()) return std::nullopt;
  return kCameraSortByNames.find(textForm(*by).toStdString());
}

// Only a JSON true means ascending; a missing member, a number or the text "true" all mean
// descending.
bool ascendingOf(const Json& form) {
  const auto ascending = form.find("ascending");
  return ascending != form.end() && ascending->is_boolean() && ascending->get<bool>();
}

}  // namespace

QString textForm(const Json& value) {
  // Null becomes empty text, a string is taken without quotes, and other values become their
  // compact JSON: 12 gives "12". Bytes that are not valid UTF-8 are replaced while dumping instead
  // of throwing.
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json searchStateJson(const SearchState& state, std::optional<std::pair<CameraSortBy, bool>> sort) {
  Json kinds = Json::array();
  for (CameraKind kind : state.kinds) kinds.push_back(std::string(kCameraKindNames.name(kind)));
  Json form = Json::object();
  form["query"] = state.query.trimmed().toStdString();
  form["kinds"] = std::move(kinds);
  form["filters"] = state.filters.toJson();
  // Both sort members are written together or not at all, so a form without them reads back as
  // having no sort.
  if (sort) {
    form["sortBy"] = std::string(kCameraSortByNames.name(sort->first));
    form["ascending"] = sort->second;
  }
  return form;
}

Json savedSearchJson(const QString& name, const Json& state) {
  Json saved = Json::object();
  saved["name"] = name.trimmed().toStdString();
  if (!state.is_object()) return saved;
  // A "name" inside the state is skipped, so it cannot replace the name given here.
  for (auto field = state.begin(); field != state.end(); ++field)
    if (field.key() != "name") saved[field.key()] = field.value();
  return saved;
}

ReadSearch readSearch(const Json& form, const std::vector<CameraKind>& current) {
  ReadSearch read;
  // The current kinds stay unless the form has a "kinds" array. An array replaces them entirely,
  // even when nothing in it can be used, which leaves the list empty.
  read.state.kinds = current;
  if (!form.is_object()) return read;
  if (const auto query = form.find("query"); query != form.end()) read.state.query = textForm(*query);
  if (const auto kinds = form.find("kinds"); kinds != form.end() && kinds->is_array()) {
    read.state.kinds.clear();
    for (const Json& element : *kinds) {
      const std::optional<CameraKind> kind = kCameraKindNames.find(textForm(element).toStdString());
      // Unknown kinds and audio are dropped, and repeats are kept once at their first position:
      // video, audio, video, photo reads as video, photo.
      if (!kind || *kind == CameraKind::audio) continue;
      if (std::find(read.state.kinds.begin(), read.state.kinds.end(), *kind) == read.state.kinds.end())
        read.state.kinds.push_back(*kind);
    }
  }
  const auto filters = form.find("filters");
  read.state.filters = filters != form.end() ? CameraFilters::fromJson(*filters) : CameraFilters();
  if (const std::optional<CameraSortBy> by = sortOf(form)) read.sort = std::make_pair(*by, ascendingOf(form));
  return read;
}

std::vector<Json> savedSearchesOf(const std::string& text) {
  const std::optional<Json> list = parseJson(text);
  // Unreadable text throws, so a caller can tell it from a list that is merely empty. Valid JSON
  // that is not an array counts as empty, and elements that are not objects are left out.
  if (!list) throw std::runtime_error("the saved searches are not JSON");
  std::vector<Json> saved;
  if (!list->is_array()) return saved;
  for (const Json& element : *list)
    if (element.is_object()) saved.push_back(element);
  return saved;
}

std::vector<Json> withSavedSearch(std::vector<Json> list, const QString& name, Json saved) {
  const std::string key = name.toStdString();
  // Saving under a name already in the list replaces that search and moves it to the end. Searches
  // without a name are kept.
  std::erase_if(list, [&key](const Json& search) {
    const auto found = search.find("name");
    return found != search.end() && textForm(*found).toStdString() == key;
  });
  list.push_back(std::move(saved));
  return list;
}

QString describeSearch(const Json& saved) {
  if (!saved.is_object()) return {};
  QStringList parts;
  // Parts with nothing to say are left out, so no stray separators appear: the query beach with
  // two months and no sort gives "beach" in quotes, then " · 2 months".
  if (const auto query = saved.find("query"); query != saved.end()) {
    const QString text = textForm(*query);
    if (!text.isEmpty()) parts << QLatin1Char('"') + text + QLatin1Char('"');
  }
  const auto filtersAt = saved.find("filters");
  const CameraFilters filters = filtersAt != saved.end() ? CameraFilters::fromJson(*filtersAt) : CameraFilters();
  if (!filters.months().empty()) parts << countedNoun(filters.months().size(), "month");
  if (!filters.folders().empty()) parts << countedNoun(filters.folders().size(), "folder");
  if (!filters.places().empty()) parts << countedNoun(filters.places().size(), "place");
  if (const std::optional<CameraSortBy> by = sortOf(saved)) parts << sortLabel(*by, ascendingOf(saved));
  return parts.join(QStringLiteral(" · "));
}

std::set<int> indexKindsFor(const std::vector<CameraKind>& kinds) {
  const auto holds = [&kinds](CameraKind kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); };
  std::set<int> asked;
  // No kinds chosen means both are asked for. A list holding only audio gives an empty set.
  if (kinds.empty() || holds(CameraKind::photo)) asked.insert(kIndexKindPhoto);
  if (kinds.empty() || holds(CameraKind::video)) asked.insert(kIndexKindVideo);
  return asked;
}

namespace {

// The entries of the items under `keys`, in their order; keys of items no
// longer in the roll are dropped.
std::vector<CameraEntry> entriesOf(const std::vector<QString>& keys, const std::vector<CameraItem>& items) {
  // Maps each id to an item without copying it; the pointers are used only while `items` is alive,
  // within this call. Walking `keys` rather than the map keeps the caller's order, and a key given
  // twice yields two entries.
  QHash<QString, const CameraItem*> byKey;
  byKey.reserve(qsizetype(items.size()));
  for (const CameraItem& item : items) byKey.insert(CameraEntry::idOf(item), &item);
  std::vector<CameraEntry> entries;
  for (const QString& key : keys)
    if (const CameraItem* item = byKey.value(key, nullptr)) entries.push_back(CameraEntry::roll(*item));
  return entries;
}

}  // namespace

std::vector<CameraEntry> entriesForHits(const std::vector<PhotoHit>& hits, const std::vector<CameraItem>& items) {
  std::vector<QString> keys;
  // Hits from other sources are skipped, and the rest keep the order of the hits.
  for (const PhotoHit& hit : hits)
    if (hit.source == PhotoSources::roll) keys.push_back(hit.key);
  return entriesOf(keys, items);
}

std::vector<CameraEntry> stillInRoll(const std::vector<CameraEntry>& entries, const std::vector<CameraItem>& items) {
  std::vector<QString> keys;
  // Only the ids are taken from the old entries; the result is made from the current items, so it
  // is refreshed as well as filtered.
  for (const CameraEntry& entry : entries) keys.push_back(entry.id());
  return entriesOf(keys, items);
}

QString indexStatus(const IndexCounts& counts, bool paused) {
  // Also covers an empty roll: 0 of 0 reads "All 0 indexed". Paused is mentioned only while
  // something is left to do.
  if (counts.done >= counts.total) return QStringLiteral("All %1 indexed").arg(counted(counts.total));
  return QStringLiteral("Indexed %1 of %2%3")
      .arg(counted(counts.done), counted(counts.total), paused ? QStringLiteral(" · Paused") : QString());
}

QString resultLine(std::size_t found, int done) {
  if (found > 0) return counted(qint64(found)) + QStringLiteral(" found, best match first.");
  // With nothing found, the wording depends on whether anything has been indexed yet: one photo
  // done is enough to suggest other words.
  return done > 0 ? QStringLiteral("Nothing found. Try other words.")
                  : QStringLiteral("Nothing found yet: your photos are still being indexed.");
}

}  // namespace kelvo
