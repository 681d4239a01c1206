/*
 * Computes the geometry of the browse column without touching widgets. layOut appends rows in
 * display order with their heights, and place then turns those heights into running tops. rowsIn
 * searches these tops by halving, and pinnedBar builds on it, so any change of a height must be
 * followed by place, as setHeight does.
 */
#include "ui/browse_rows.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

// Rounds the column count up so that no cell exceeds kMaxCell. Width 400 gives 404 / 124, rounded
// up to 4 columns, and cells of (400 - 12) / 4 = 97. A width below 1 counts as 1.
GridMetrics GridMetrics::forWidth(int width) {
  width = std::max(width, 1);
  const int columns = std::max(1, int(std::ceil(double(width + kGap) / double(kMaxCell + kGap))));
  return {columns, std::max(0.0, double(width - kGap * (columns - 1)) / columns)};
}

BrowseRows BrowseRows::layOut(const std::vector<CameraEntry>& shown, bool dayGrouped, Run run, int width,
                              const std::map<QString, int>& heights) {
  BrowseRows laid;
  const GridMetrics grid = GridMetrics::forWidth(width);
  const auto addRun = [&](std::size_t first, std::size_t count, std::optional<std::size_t> group) {
    if (run == Run::grid) {
      for (std::size_t i = 0; i < count; i += std::size_t(grid.columns)) {
        const std::size_t n = std::min<std::size_t>(std::size_t(grid.columns), count - i);
        laid.rows_.push_back({BrowseRow::Kind::grid, first + i, n, group, {}, 0,
                              int(std::ceil(grid.cell)) + GridMetrics::kGap});
      }
      return;
    }
    for (std::size_t i = first; i < first + count; ++i) {
      int height = kTileHeight;
      if (run == Run::cards) {
        const auto known = heights.find(shown[i].id());
        height = known != heights.end() ? known->second : kCardGuess;
      }
      laid.rows_.push_back({BrowseRow::Kind::card, i, 1, group, {}, 0, height + kCardGap});
    }
  };
  if (!dayGrouped) {
    addRun(0, shown.size(), std::nullopt);
  } else {
    laid.groups_ = dayGroups(shown);
    for (std::size_t g = 0; g < laid.groups_.size(); ++g) {
      const DayGroup& group = laid.groups_[g];
      if (group.heading) laid.rows_.push_back({BrowseRow::Kind::heading, group.first, 0, g, *group.heading, 0, kHeadingHeight});
      // Noted just before the bar is appended, so the size is the bar's own index, after any
      // heading.
      laid.barOfGroup_.push_back(laid.rows_.size());
      laid.rows_.push_back({BrowseRow::Kind::dayBar, group.first, group.count, g, dayBarText(group), 0, kDayBarHeight});
      addRun(group.first, group.count, g);
    }
  }
  laid.place();
  return laid;
}

void BrowseRows::place() {
  int top = 0;
  for (BrowseRow& row : rows_) {
    row.top = top;
    top += row.height;
  }
  height_ = top;
}

// Finds the first row whose bottom lies below `top`, then the first that starts at or after
// `bottom`. With rows at 0 to 52 and 52 to 88, the range 52 to 88 gives {1, 2}: a row that merely
// touches an edge is left out.
std::pair<std::size_t, std::size_t> BrowseRows::rowsIn(int top, int bottom) const {
  const auto begin = std::upper_bound(rows_.begin(), rows_.end(), top,
                                      [](int y, const BrowseRow& row) { return y < row.top + row.height; });
  const auto end = std::lower_bound(begin, rows_.end(), bottom, [](const BrowseRow& row, int y) { return row.top < y; });
  return {std::size_t(begin - rows_.begin()), std::size_t(end - rows_.begin())};
}

std::optional<std::size_t> BrowseRows::pinnedBar(int top) const {
  if (groups_.empty() || rows_.empty()) return std::nullopt;
  const std::size_t at = rowsIn(top, top + 1).first;
  if (at >= rows_.size()) return std::nullopt;
  const std::optional<std::size_t> group = rows_[at].group;
  if (!group) return std::nullopt;
  const std::size_t bar = barOfGroup_[*group];
  // A heading above its group's bar is not under a pinned bar.
  if (rows_[at].kind == BrowseRow::Kind::heading) return std::nullopt;
  // A bar exactly at or below `top` is still visible in its own place; one pixel further up it
  // becomes pinned.
  if (at == bar && rows_[bar].top >= top) return std::nullopt;
  return bar;
}

// Takes the bare card height and adds the gap before comparing. An unchanged height returns false,
// which lets the caller's measuring loop end.
bool BrowseRows::setHeight(std::size_t row, int height) {
  if (row >= rows_.size() || rows_[row].kind != BrowseRow::Kind::card) return false;
  const int total = height + kCardGap;
  if (rows_[row].height == total) return false;
  rows_[row].height = total;
  place();
  return true;
}

}  // namespace kelvo
