// The browse section's lists, worked out afresh from the roll at every
// build: the roll's entries, the ones of the kinds switched on, the ones the
// filters let through in the chosen sort order, and the list shown; the day
// groups with their month headings and day bars; the fast scroller's marks
// and label; and the scroll place kept and restored by taken time.
#pragma once

#include "services/camera_browse.h"
#include "services/camera_enums.h"
#include "services/camera_item.h"
#include "ui/camera_filters.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

// Every item in roll order as an entry, newest first; a dual recording
// shows once: its "front" item is left out while its partner is there.
std::vector<CameraEntry> rollEntries(const std::vector<CameraItem>& items);

// The entries whose kind is switched on; a sound counts as a video.
std::vector<CameraEntry> choosableEntries(const std::vector<CameraEntry>& entries, const std::vector<CameraKind>& kinds);

// The entries `passes` lets through (the filters), sorted by `by` (a size from `size`).
std::vector<CameraEntry> visibleEntries(const std::vector<CameraEntry>& choosable,
                                        const std::function<bool(const CameraEntry&)>& passes, CameraSortBy by,
                                        bool ascending, const std::function<std::int64_t(const CameraEntry&)>& size);

// The text under the card when the list shown is empty while browsing.
QString emptyListText(bool rollEmpty, bool kindsEmpty, bool filtersChosen);

// One day group: the entries [first, first + count) of the list, all taken
// on `day`, led by a month heading when `heading` is set.
struct DayGroup {
  QDate day;
  std::size_t first = 0;
  std::size_t count = 0;
  std::optional<QString> heading;
};

// Longest runs of consecutive entries taken on the same local day; a month
// heading before each group whose year and month differ from the last one.
std::vector<DayGroup> dayGroups(const std::vector<CameraEntry>& shown);

// "January 2024".
QString monthHeading(const QDate& day);
// "Mon 5 Jan 2024".
QString dayLabel(const QDate& day);
// "Mon 5 Jan 2024 · 3".
QString dayBarText(const DayGroup& group);

// A mark at i / (n - 1) for each entry that starts a month ("Jan 2024");
// none for fewer than four entries.
std::vector<std::pair<double, QString>> monthMarks(const std::vector<CameraEntry>& dated);
// The fast scroller's label: the entry at the fraction of the dated list.
std::optional<QString> monthLabelAt(const std::vector<CameraEntry>& dated, double fraction);

// The index at round(fraction × (count - 1)), halves away from zero; the
// fraction is offset over the largest extent clamped to 0..1, and 0 when the
// extent is not above 0. None for no entries.
std::optional<std::size_t> indexAtOffset(double offset, double maxExtent, std::size_t count);
// The taken time (milliseconds) of the entry at the top, as kept on hide.
std::optional<std::int64_t> topDate(const std::vector<CameraEntry>& dated, double offset, double maxExtent);
// The offset to jump back to: the entry nearest in time to `date` (the
// earlier index on a tie), placed at maxExtent × index / (n - 1). None for
// fewer than two entries.
std::optional<double> restoreOffset(const std::vector<CameraEntry>& dated, std::int64_t dateMs, double maxExtent);

}  // namespace kelvo
