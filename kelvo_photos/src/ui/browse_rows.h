// The browse list as a flat column of rows: month headings, day bars, grid
// rows of tiles and full-width cards, each with its top and its height. The
// list view makes widgets only for the rows in view; a card's height is a
// guess until its widget has been measured, and is kept from then on.
#pragma once

#include "services/camera_browse.h"
#include "ui/browse_lists.h"

#include <QString>

#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

struct BrowseRow {
  enum class Kind { heading, dayBar, grid, card };
  Kind kind = Kind::card;
  // The entries of the shown list in this row: [first, first + count).
  std::size_t first = 0;
  std::size_t count = 0;
  // The day group the row belongs to; none in a flat list.
  std::optional<std::size_t> group;
  QString text;  // a heading's or day bar's text
  int top = 0;
  int height = 0;
};

// Square cells at most 120 wide, 4 apart, filling `width`.
struct GridMetrics {
  static constexpr int kMaxCell = 120;
  static constexpr int kGap = 4;
  int columns = 1;
  double cell = 0;
  static GridMetrics forWidth(int width);
};

class BrowseRows {
 public:
  static constexpr int kHeadingHeight = 52;
  static constexpr int kDayBarHeight = 36;
  static constexpr int kCardGap = 12;
  static constexpr int kCardGuess = 420;
  static constexpr int kTileHeight = 160;  // a full-list tile in selection mode

  enum class Run { grid, cards, tiles };

  // The rows of `shown`, grouped by day when `dayGrouped`, its runs laid
  // out as `run` in `width`; card heights come from `heights` (by entry
  // id) where known.
  static BrowseRows layOut(const std::vector<CameraEntry>& shown, bool dayGrouped, Run run, int width,
                           const std::map<QString, int>& heights);

  const std::vector<BrowseRow>& rows() const { return rows_; }
  const std::vector<DayGroup>& groups() const { return groups_; }
  int height() const { return height_; }
  // The rows that meet [top, bottom), as an index range.
  std::pair<std::size_t, std::size_t> rowsIn(int top, int bottom) const;
  // The day bar that stays pinned at `top`: the bar of the group in view
  // there, once its own bar has scrolled above `top`; none in a flat list
  // or above the first bar.
  std::optional<std::size_t> pinnedBar(int top) const;
  // A measured card height; the rows below move. True when it changed.
  bool setHeight(std::size_t row, int height);

 private:
  void place();

  std::vector<BrowseRow> rows_;
  std::vector<DayGroup> groups_;
  std::vector<std::size_t> barOfGroup_;
  int height_ = 0;
};

}  // namespace kelvo
