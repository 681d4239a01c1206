// The fast scroller's bubble text for the browse list: the weekday and date
// of the entry at a fraction of the browse section's date list.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace kelvo {

// For the taken times of the entries the section shows in date order (an
// empty list when it does not), the entry at round(fraction x (count - 1)),
// halves away from zero, as "Monday\nJan 5, 2026"; nothing for an empty list.
std::optional<QString> monthAt(const std::vector<QDateTime>& dates, double fraction);

}  // namespace kelvo
