// The filter page's 27 colour and effect presets, each an FFmpeg video
// filter chain given after "-vf"; "original" (no filter) first. The order
// is the page's, and the "filter" draft stores a preset by its id.
#pragma once

#include <QString>

#include <vector>

namespace kelvo {

struct MediaFilter {
  QString id;
  QString label;
  QString filterText;  // empty for "original"

  bool operator==(const MediaFilter&) const = default;
};

const std::vector<MediaFilter>& mediaFilters();
// The preset with `id`, or none.
const MediaFilter* findMediaFilter(const QString& id);

}  // namespace kelvo
