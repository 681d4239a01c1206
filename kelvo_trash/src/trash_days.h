// The trash screen's day groups: rows by the local calendar date they were
// deleted on, and the words of each group's header.
#pragma once

#include "trash_row.h"

#include <QDate>
#include <QString>

#include <vector>

namespace kelvo {

struct TrashDayGroup {
  QDate day;
  std::vector<TrashRow> rows;
};

// Groups in the order of their first row; rows keep their order.
std::vector<TrashDayGroup> trashDayGroups(const std::vector<TrashRow>& rows);

// "Deleted today", "Deleted yesterday", else "Deleted " and the medium
// US-English date ("Deleted Wed, Jan 31"). Counted in calendar days, so a
// daylight-saving change never moves a day.
QString trashDayWords(const QDate& day, const QDate& today);

}  // namespace kelvo
