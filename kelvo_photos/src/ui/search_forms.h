// The browse section's two stored search forms and the texts around the
// search box, as pure functions. The search state, stored as a JSON text
// under "camera.home.browse.search":
//   {"query": "red car", "kinds": ["photo", "video"], "filters": {...}}
// and the saved searches, a JSON list under
// "camera.home.browse.savedSearches", each
//   {"name": "Cars", "query": ..., "kinds": ..., "filters": ..., "sortBy": "date", "ascending": false}
// Both are read leniently: what does not read as its field is left out.
#pragma once

#include "services/camera_browse.h"
#include "services/camera_enums.h"
#include "services/photo_search/photo_search_types.h"
#include "ui/camera_filters.h"

#include "json_files.h"

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvo {

class CameraItem;

// What the search box shows and the filters hold.
struct SearchState {
  QString query;
  std::vector<CameraKind> kinds{CameraKind::photo, CameraKind::video};
  CameraFilters filters;
};

// A stored form read back: the state, and the sort when the form names one.
struct ReadSearch {
  SearchState state;
  std::optional<std::pair<CameraSortBy, bool>> sort;
};

// The search state's stored form ("query" trimmed, "kinds", "filters"),
// with "sortBy" and "ascending" after them when `sort` is given.
Json searchStateJson(const SearchState& state, std::optional<std::pair<CameraSortBy, bool>> sort = std::nullopt);
// A saved search: "name" (trimmed) first, then the fields of `state`.
Json savedSearchJson(const QString& name, const Json& state);

// Reads either form over `current`: kinds stay as they are when "kinds" is
// not a list; audio and unknown kinds are dropped.
ReadSearch readSearch(const Json& form, const std::vector<CameraKind>& current);

// The saved searches of a stored text, in order: only the objects of a
// list; anything else reads as none. Throws std::runtime_error when the
// text is not JSON.
std::vector<Json> savedSearchesOf(const std::string& text);
// `list` without any search named `name`, with `saved` at the end.
std::vector<Json> withSavedSearch(std::vector<Json> list, const QString& name, Json saved);

// A value's text form: a string itself, a missing or null value empty,
// anything else its JSON text.
QString textForm(const Json& value);

// The one-line summary of a saved search: its query in double quotes, the
// counts of chosen months, folders and places, and its sort.
QString describeSearch(const Json& saved);

// The index kinds a search asks for: both when none is switched on.
std::set<int> indexKindsFor(const std::vector<CameraKind>& kinds);

// The roll entries of `hits` in hit order: hits from elsewhere and of
// items no longer in the roll are dropped.
std::vector<CameraEntry> entriesForHits(const std::vector<PhotoHit>& hits, const std::vector<CameraItem>& items);
// `entries` made again from the roll's items, those gone from it dropped.
std::vector<CameraEntry> stillInRoll(const std::vector<CameraEntry>& entries, const std::vector<CameraItem>& items);

// "Indexed 1,204 of 3,000 · Paused", "All 3,000 indexed".
QString indexStatus(const IndexCounts& counts, bool paused);
// The result line for `found` results with `done` photos indexed.
QString resultLine(std::size_t found, int done);

}  // namespace kelvo
