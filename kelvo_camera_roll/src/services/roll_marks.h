// The marks the stored roll's items carry for a step under way (a
// replacement, a rename, a Put back): a member of the item's object that
// older readers ignore.
#pragma once

#include "json_files.h"

#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

// The object stored under `key` in the stored item `element`, or nothing.
inline const Json* markOf(const Json& element, const char* key) {
  if (!element.is_object()) return nullptr;
  const auto found = element.find(key);
  return found != element.end() && found->is_object() ? &*found : nullptr;
}

// Every mark of type `Mark` (read by Mark::of from a stored item) that the
// stored roll text carries; none when it is not JSON.
template <class Mark>
std::vector<Mark> marksIn(const QString& text) {
  std::vector<Mark> marks;
  const std::optional<Json> parsed = parseJson(text.toStdString());
  if (!parsed || !parsed->is_array()) return marks;
  for (const Json& element : *parsed)
    if (std::optional<Mark> mark = Mark::of(element)) marks.push_back(std::move(*mark));
  return marks;
}

}  // namespace kelvo
